#include "qt_questions.h"

#include "confirmation_dialog.h"

namespace installer {

// The question bits are the dialog's button bits.
static_assert(unsigned{kYes} == unsigned{desktop::Yes} && unsigned{kNo} == unsigned{desktop::No} &&
              unsigned{kAbort} == unsigned{desktop::Abort});

int DialogQuestions::ask(const std::string &message, unsigned buttons) {
    return MessageDlgCheck(message, desktop::MessageType::Confirmation, buttons, 0, desktop::mrYes, true, false, "", {});
}

}  // namespace installer
