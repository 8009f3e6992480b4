// The network dialog's two handlers as plain routines, shared by the Qt and the Win32
// dialogs. Field texts cross the view as bytes, one character one byte (Latin-1), so that
// what the printer's page holds goes into the fields and back out unchanged.
#pragma once

#include <string>

namespace configurator {

class NetworkDialogView {
public:
    virtual ~NetworkDialogView() = default;
    // The field (an edit or L_MAC) named as in the dialog's description.
    virtual std::string fieldBytes(const char *name) const = 0;
    virtual void setFieldBytes(const char *name, const std::string &bytes) = 0;
    // GroupBox1 and Button2.
    virtual void enableEditing() = 0;
    // A plain message (UTF-8) with an OK button; returns when it is closed.
    virtual void showMessage(const std::string &text) = 0;
};

// "Lêr Parâmetros": the values from the page at the typed address.
void Button1Click(NetworkDialogView &view);
// "Salvar": the values posted to the printer's setup page.
void Button2Click(NetworkDialogView &view);

// The grey hint of E_IPIni, UTF-8.
std::string ipHint();

}  // namespace configurator
