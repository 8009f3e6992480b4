/*
 * Answers the engine's questions with a modal-style confirmation dialog, relying on compile-time
 * checks that both sides use the same numbers.
 */
#include "qt_questions.h"

#include "confirmation_dialog.h"

namespace installer {

// The question bits are the dialog's button bits.
static_assert(unsigned{kYes} == unsigned{desktop::Yes} && unsigned{kNo} == unsigned{desktop::No} &&
              unsigned{kAbort} == unsigned{desktop::Abort} && unsigned{kCancel} == unsigned{desktop::Cancel} &&
              unsigned{kYesToAll} == unsigned{desktop::YesToAll});
static_assert(kAnswerYes == desktop::mrYes && kAnswerNo == desktop::mrNo && kAnswerCancel == desktop::mrCancel &&
              kAnswerAbort == desktop::mrAbort && kAnswerYesToAll == desktop::mrYesToAll);

// Buttons and answer pass through unconverted, which holds only while the checks above do; Yes is
// the default.
int DialogQuestions::ask(const std::string &message, unsigned buttons) {
    return MessageDlgCheck(message, desktop::MessageType::Confirmation, buttons, 0, desktop::mrYes, true, false, "", {});
}

}  // namespace installer
