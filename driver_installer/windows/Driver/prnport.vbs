' prnport.vbs: the printer port the MTX-R410 is added on.
'   cscript //nologo prnport.vbs -a -r PORT [-h ADDRESS]
' A local port (LPT1:, COM1:, USB001, ...) must exist already: the script only checks that
' the spooler lists it. With -h the port is a standard TCP/IP port to ADDRESS, TCP port
' 9100 (raw), created when it is missing.
' Exit codes: 0 the port is there; 1 wrong arguments; 2 no such local port; 3 the TCP/IP
' port could not be made.
Option Explicit

Dim action, portName, address, i, args
Set args = WScript.Arguments
i = 0
Do While i < args.Count
    Select Case LCase(args(i))
        Case "-a"
            action = "add"
        Case "-r"
            i = i + 1
            If i < args.Count Then portName = args(i)
        Case "-h"
            i = i + 1
            If i < args.Count Then address = args(i)
        Case Else
            WScript.Echo "Argumento desconhecido: " & args(i)
            WScript.Quit 1
    End Select
    i = i + 1
Loop

If action <> "add" Or portName = "" Then
    WScript.Echo "Uso: cscript //nologo prnport.vbs -a -r PORTA [-h ENDERECO]"
    WScript.Quit 1
End If

If address = "" Then
    If LocalPortExists(portName) Then WScript.Quit 0
    WScript.Echo "A porta " & portName & " nao existe."
    WScript.Quit 2
End If
WScript.Quit AddTcpPort(portName, address)

' The local ports are the value names of the spooler's Ports key.
Function LocalPortExists(name)
    Const HKEY_LOCAL_MACHINE = &H80000002
    Dim registry, names, types, n
    LocalPortExists = False
    Set registry = GetObject("winmgmts:{impersonationLevel=impersonate}!\\.\root\default:StdRegProv")
    If registry.EnumValues(HKEY_LOCAL_MACHINE, "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Ports", names, types) <> 0 Then Exit Function
    If IsNull(names) Then Exit Function
    For Each n In names
        If LCase(n) = LCase(name) Then LocalPortExists = True
    Next
End Function

Function AddTcpPort(name, host)
    Dim service, port
    On Error Resume Next
    Set service = GetObject("winmgmts:{impersonationLevel=impersonate}!\\.\root\cimv2")
    Set port = service.Get("Win32_TCPIPPrinterPort").SpawnInstance_
    port.Name = name
    port.Protocol = 1
    port.HostAddress = host
    port.PortNumber = 9100
    port.SNMPEnabled = False
    port.Put_
    If Err.Number <> 0 Then
        WScript.Echo "Nao foi possivel criar a porta " & name & ": " & Err.Description
        AddTcpPort = 3
    Else
        AddTcpPort = 0
    End If
End Function
