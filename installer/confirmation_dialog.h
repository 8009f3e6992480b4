// The installer's one question routine: the platform's standard message dialog with
// Portuguese captions and title, a default button, and an optional check box whose
// procedure runs after the dialog closed when it was ticked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "message_dialog.h"

class QWidget;

namespace installer {

// Returns the modal result (Yes 6, No 7, Abort 3, 0 closed without one). MSG and MSGCHECK
// are UTF-8; CR LF in MSG breaks the line. HELPCTX is kept on the dialog (property
// "helpContext"); the platform has no help file to show it in.
std::uint16_t MessageDlgCheck(const std::string &MSG, desktop::MessageType ATYPE, desktop::ButtonSet ABUTTONS,
                              std::int32_t HELPCTX, int DEFBUTTON, bool PORTUGUES, bool CHECAR,
                              const std::string &MSGCHECK, const std::function<void()> &FUNCAO,
                              QWidget *parent = nullptr);

}  // namespace installer
