// The installer's one question routine on Win32: the tools' message dialog (its window
// class TMessageForm) with Portuguese or the system's captions and title, the default
// button focused, and an optional check box whose procedure runs once the dialog has
// closed when it was ticked.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "message_kinds.h"
#include "platform/questions.h"

namespace installer::win32 {

// The modal result (Yes 6, No 7, Abort 3, 0 closed without one). MSG and MSGCHECK are
// UTF-8; CR LF in MSG breaks the line. HELPCTX has no help file to open on Windows either
// and is not shown.
std::uint16_t MessageDlgCheck(const std::string &MSG, desktop::MessageType ATYPE, desktop::ButtonSet ABUTTONS,
                              std::int32_t HELPCTX, int DEFBUTTON, bool PORTUGUES, bool CHECAR,
                              const std::string &MSGCHECK, const std::function<void()> &FUNCAO, HWND parent = nullptr);

// The installer's questions: confirmations with Yes the default and Portuguese captions,
// owned by the main window.
class DialogQuestions final : public Questions {
public:
    explicit DialogQuestions(HWND owner = nullptr) : owner_(owner) {}
    void setOwner(HWND owner) { owner_ = owner; }
    int ask(const std::string &message, unsigned buttons) override;

private:
    HWND owner_;
};

}  // namespace installer::win32
