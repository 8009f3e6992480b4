/*
 * Turns a question into one request for the shared message dialog and hands back the modal result.
 * DialogQuestions::ask goes through MessageDlgCheck with fixed choices, and both block until the
 * dialog has closed. Button bits and answers pass through untranslated, which the compile-time
 * checks keep valid.
 */
#include "win32/confirmation_dialog.h"

#include "win32/message_dialog.h"

namespace installer::win32 {

// The question bits are the dialog's button bits.
static_assert(unsigned{kYes} == unsigned{desktop::Yes} && unsigned{kNo} == unsigned{desktop::No} &&
              unsigned{kAbort} == unsigned{desktop::Abort} && unsigned{kCancel} == unsigned{desktop::Cancel} &&
              unsigned{kYesToAll} == unsigned{desktop::YesToAll});
// ask returns the dialog's number as it comes, so a renumbered answer on either side must stop the
// build here.
static_assert(kAnswerYes == desktop::mrYes && kAnswerNo == desktop::mrNo && kAnswerCancel == desktop::mrCancel &&
              kAnswerAbort == desktop::mrAbort && kAnswerYesToAll == desktop::mrYesToAll);

std::uint16_t MessageDlgCheck(const std::string &MSG, desktop::MessageType ATYPE, desktop::ButtonSet ABUTTONS,
                              std::int32_t, int DEFBUTTON, bool PORTUGUES, bool CHECAR, const std::string &MSGCHECK,
                              const std::function<void()> &FUNCAO, HWND parent) {
    desktop::win32::MessageDialogRequest request;
    request.text = MSG;
    request.type = ATYPE;
    request.buttons = ABUTTONS;
    request.defaultResult = DEFBUTTON;
    request.captions = PORTUGUES ? desktop::win32::Captions::Portuguese : desktop::win32::Captions::Platform;
    request.checkBox = CHECAR;
    request.checkBoxCaption = MSGCHECK;
    const desktop::win32::MessageDialogAnswer answer = desktop::win32::runMessageDialog(parent, request);
    // The button that closed the dialog plays no part: a ticked box counts with No as with Yes. An
    // empty FUNCAO is skipped, since calling it would throw.
    if (CHECAR && answer.checked && FUNCAO) FUNCAO();
    return static_cast<std::uint16_t>(answer.result);
}

int DialogQuestions::ask(const std::string &message, unsigned buttons) {
    return MessageDlgCheck(message, desktop::MessageType::Confirmation, buttons, 0, desktop::mrYes, true, false, "", {},
                           owner_);
}

}  // namespace installer::win32
