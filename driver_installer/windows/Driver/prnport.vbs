' prnport.vbs: makes sure that the printer port the MTX-R410 is added on is there.
'   cscript //nologo prnport.vbs -a -r PORT
' Windows makes its local ports (LPT1:, COM1:, FILE:, ...) itself and lists them as the
' values of the spooler's Ports key; the script answers whether PORT is one of them, so
' that the printer is never added on a port that does not exist.
' Exit codes: 0 the port is there; 1 wrong arguments; 2 no such port.
Option Explicit

Dim args, action, portName, i
Set args = WScript.Arguments
i = 0
Do While i < args.Count
    Select Case LCase(args(i))
        Case "-a"
            action = "add"
        Case "-r"
            i = i + 1
            If i < args.Count Then portName = args(i)
        Case Else
            WScript.Echo "Argumento desconhecido: " & args(i)
            WScript.Quit 1
    End Select
    i = i + 1
Loop

If action <> "add" Or portName = "" Or InStr(portName, "\") > 0 Then
    WScript.Echo "Uso: cscript //nologo prnport.vbs -a -r PORTA"
    WScript.Quit 1
End If

If LocalPortExists(portName) Then WScript.Quit 0
WScript.Echo "A porta " & portName & " nao existe."
WScript.Quit 2

Function LocalPortExists(name)
    Dim shell, value
    Set shell = CreateObject("WScript.Shell")
    On Error Resume Next
    value = shell.RegRead("HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Ports\" & name)
    LocalPortExists = (Err.Number = 0)
    On Error GoTo 0
End Function
