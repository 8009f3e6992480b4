// Varaset.exe under Wine on a virtual X display, in a prefix whose System32 holds the
// stand-in tools: its window and dialogs are found by class, identifier and caption and
// answered with real mouse clicks (SendInput), and the stand-ins' records show which tools
// ran, how, and in which order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "stand_in_calls.h"
#include "win32/window_kit.h"
#include "window_description.h"
#include "windows_ui.h"

namespace varaset {
namespace {

namespace look = description;
using desktop::win32::narrow;
using desktop::win32::widen;
using ostrel::test::clickAtCentre;
using ostrel::test::waitFor;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// A control's text through WM_GETTEXT, which the system carries to another process's
// controls (GetWindowText there gives only the text the control was created with).
std::string textOf(HWND window) {
    // The length leaves out the terminating null, so the buffer is one longer to receive it and is
    // cut back afterwards. An empty or failed length gives an empty string, which childTexts uses
    // to pass over children without text.
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return narrow(text.c_str());
}

// Paths as Windows compares them: without regard to case.
std::string folded(std::string path) {
    // tolower is defined only for values of unsigned char and EOF; a byte above 127 would reach it
    // as a negative number where char is signed.
    for (char &c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

// Erases the carriage return of each CR LF pair and searches on from the same position, where the
// line feed now stands: "a\r\n\r\nb" becomes "a\n\nb". A carriage return without a line feed after
// it stays.
std::string withLineFeeds(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    return text;
}

// Asks the system for its folder instead of reading WINDIR, the variable that start() points
// elsewhere for the program under test.
std::string systemFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(folder, MAX_PATH);
    return narrow(folder) + "\\System32";
}

// The dialog's texts: the message and the buttons' captions.
std::vector<std::string> childTexts(HWND dialog) {
    std::vector<std::string> texts;
    // A callback must be a plain function, so the lambda captures nothing and gets the vector's
    // address through the LPARAM. That pointer is good for the whole enumeration, as
    // EnumChildWindows returns only when it is over. Returning TRUE carries it on to the next
    // child.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM l) -> BOOL {
            const std::string text = textOf(child);
            if (!text.empty()) reinterpret_cast<std::vector<std::string> *>(l)->push_back(withLineFeeds(text));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// A test calls start() for the form, drives it with install(), waitForDialog() and answer(), then
// asks ended() for the exit code and record_ for the tools that ran. GoogleTest builds a new
// object for each test, so each has its own program folder and process.
class VarasetWindow : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so no test starts with a
        // missing program or driver file.
        ASSERT_TRUE(test::copyFile(test::besideThisProgram("Varaset.exe"), program()));
        ASSERT_TRUE(test::makeFolder(app_ / "Driver"));
        for (const char *file : {"RCP80EN.inf", "MTXR410.GPD", "prnport.vbs"}) {
            ASSERT_TRUE(test::copyFile(test::besideThisProgram("Driver\\") + file, driverFile(file)));
        }
    }

    void TearDown() override {
        // The handle is null when start() was not called or could not create the process; then
        // there is nothing to end or close.
        if (process_.hProcess == nullptr) return;
        // A wait of zero only asks whether the process still runs, as it does when a test fails
        // midway or never closes the window. Left running, its window could be the one the next
        // test's FindWindowW finds.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
        // TerminateProcess only begins the ending, so this waits for the process to be gone before
        // the handles are closed and the scratch folders are destroyed with the fixture.
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }

    std::string program() const { return app_ / "Varaset.exe"; }
    std::string driverFile(const char *name) const { return app_ / "Driver" + "\\" + name; }

    // Starts Varaset.exe with WINDIR naming a folder of the user's, and waits for its window.
    HWND start() {
        std::wstring previous(MAX_PATH, L'\0');
        // GetEnvironmentVariableW returns the length without the null, which cuts the buffer to
        // the value itself.
        previous.resize(GetEnvironmentVariableW(L"WINDIR", previous.data(), MAX_PATH));
        // The child inherits this process's environment, because CreateProcessW gets no block of
        // its own. The variable is therefore changed only around that call and put back before the
        // result is looked at, so a failed start does not leave it changed.
        SetEnvironmentVariableW(L"WINDIR", widen(usersWindows_.path()).c_str());
        // CreateProcessW may write into its command line, so it gets a buffer of its own; the
        // quotes keep a path with spaces together.
        std::wstring command = L"\"" + widen(program()) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        const BOOL started = CreateProcessW(widen(program()).c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                            nullptr, nullptr, &startup, &process_);
        SetEnvironmentVariableW(L"WINDIR", previous.c_str());
        if (!started) return nullptr;
        HWND form = nullptr;
        // The result of the wait is not used: form is null when no such window turned up, but a
        // window that was found and never became visible is still returned.
        waitFor([&] {
            form = FindWindowW(widen(look::kForm1.className).c_str(), widen(look::kForm1.caption).c_str());
            return form != nullptr && IsWindowVisible(form);
        });
        // Real mouse clicks go to whatever window lies at that point of the screen, so the form
        // has to be in front.
        if (form != nullptr) SetForegroundWindow(form);
        return form;
    }

    HWND control(HWND form, const look::Control &described) const { return GetDlgItem(form, described.id); }

    // The program's message boxes share one window class, and the title tells success, failure and
    // the cancel question apart. Gives null when no window with that title appeared in time.
    HWND waitForDialog(const char *title) const {
        HWND dialog = nullptr;
        waitFor([&] {
            dialog = FindWindowW(L"TMessageForm", widen(title).c_str());
            return dialog != nullptr && IsWindowVisible(dialog);
        });
        return dialog;
    }

    // Presses the dialog's button captioned `caption` and waits for the dialog to go.
    void answer(HWND dialog, const char *caption) const {
        // The whole window text is compared, so callers pass the caption with its accelerator
        // mark, as in "&OK" or "&Não".
        HWND button = FindWindowExW(dialog, nullptr, L"Button", widen(caption).c_str());
        // A failing ASSERT leaves only this function, not the test that called it.
        ASSERT_NE(button, nullptr) << caption;
        SetForegroundWindow(dialog);
        clickAtCentre(button);
        // The next dialog may have the same title, as in the test of missing files. Without this
        // wait, waitForDialog could find the one just answered.
        ASSERT_TRUE(waitFor([&] { return !IsWindow(dialog); })) << "the dialog stayed";
    }

    bool ended(DWORD expectedCode) const {
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) return false;
        // Starts as 1 so that a failed query does not pass for the expected code 0.
        DWORD code = 1;
        GetExitCodeProcess(process_.hProcess, &code);
        return code == expectedCode;
    }

    // Needs the box unticked, since the click toggles it. The program enables the button in its
    // own process some time after the click, and a click on a disabled button would be lost, hence
    // the wait in between.
    void install(HWND form) const {
        clickAtCentre(control(form, look::kCB_IAgree));
        ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(control(form, look::kBtnInstalar)) != FALSE; }));
        clickAtCentre(control(form, look::kBtnInstalar));
    }

    test::StandInRecord record_;
    test::ScratchFolder app_{"app"};
    test::ScratchFolder usersWindows_{"users-windows"};
    PROCESS_INFORMATION process_{};
};

TEST_F(VarasetWindow, OpensWithTheTermsAndTheBoxEnablesInstall) {
    HWND form = start();
    ASSERT_NE(form, nullptr) << "no Form1 window";
    RECT client{};
    GetClientRect(form, &client);
    // The left and top of a client rectangle are always 0, so right and bottom are its width and
    // height.
    EXPECT_EQ(client.right, 677);
    EXPECT_EQ(client.bottom, 454);
    for (const look::Control *described :
         {&look::kGroupBox1, &look::kCB_IAgree, &look::kLabel1, &look::kBtnInstalar, &look::kBntCancelar}) {
        EXPECT_EQ(textOf(control(form, *described)), described->text) << described->name;
    }
    // The loop compares with the description; these two texts are spelled out as well, so a
    // mistake in the description itself would show, accents included.
    EXPECT_EQ(textOf(control(form, look::kGroupBox1)), "Termos de Instalação do Driver");
    EXPECT_EQ(textOf(control(form, look::kCB_IAgree)), "Eu Aceito");
    const std::string terms = textOf(control(form, look::kMemo1));
    // An edit control breaks lines at CR LF, so the blank line between paragraphs must arrive in
    // that form. Only then are the line ends reduced to compare with kTerms.
    EXPECT_THAT(terms, HasSubstr("\r\n\r\n"));
    EXPECT_EQ(withLineFeeds(terms), look::kTerms);
    EXPECT_NE(GetWindowLongW(control(form, look::kMemo1), GWL_STYLE) & ES_READONLY, 0);
    for (const look::Control *picture : {&look::kImage1, &look::kImage2}) {
        // STM_GETIMAGE returns the bitmap's handle, or zero when the control has no picture.
        EXPECT_NE(SendMessageW(control(form, *picture), STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << picture->name;
    }

    HWND install = control(form, look::kBtnInstalar);
    EXPECT_FALSE(IsWindowEnabled(install));
    EXPECT_TRUE(IsWindowEnabled(control(form, look::kBntCancelar)));
    clickAtCentre(control(form, look::kCB_IAgree));
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(install) != FALSE; })) << "ticking did not enable Instalar";
    // The same click now unticks the box, and the button has to follow it back to disabled.
    clickAtCentre(control(form, look::kCB_IAgree));
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(install) == FALSE; })) << "unticking did not disable Instalar";
    EXPECT_THAT(record_.calls(), IsEmpty());
}

TEST_F(VarasetWindow, InstallRunsTheSystemsToolsInOrderAndEnds) {
    HWND form = start();
    ASSERT_NE(form, nullptr);
    install(form);
    HWND done = waitForDialog(look::kSuccessTitle);
    ASSERT_NE(done, nullptr) << "no success dialog";
    EXPECT_THAT(childTexts(done),
                testing::Contains("Driver instalado com sucesso!\n\nVocê já pode conectar e utilizar a impressora."));
    answer(done, "&OK");
    // Waiting for the program's end before reading the record means that no call it makes is
    // missed.
    EXPECT_TRUE(ended(0));

    // The tools come from the system's folder, not from the one WINDIR named.
    const std::string system = systemFolder();
    const auto calls = record_.calls();
    // Fatal, because the lines below index the three calls.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(folded(calls[0].tool), folded(system + "\\cscript.exe"));
    EXPECT_THAT(calls[0].arguments, ElementsAre("//nologo", driverFile("prnport.vbs"), "-a", "-r", "LPT1:"));
    EXPECT_EQ(folded(calls[1].tool), folded(system + "\\pnputil.exe"));
    EXPECT_THAT(calls[1].arguments, ElementsAre("/add-driver", driverFile("RCP80EN.inf"), "/install"));
    EXPECT_EQ(folded(calls[2].tool), folded(system + "\\rundll32.exe"));
    // This tool's command line is compared as one raw text and not as split arguments: printui.dll
    // reads the line itself, so the place of each quote counts.
    EXPECT_EQ(calls[2].line, "\"" + system + "\\rundll32.exe\" printui.dll,PrintUIEntry /if /b \"Vorn Printer "
                                             "MTX-R410\" /r \"LPT1:\" /m \"80mm Series Printer\" /f \"" +
                                 driverFile("RCP80EN.inf") + "\"");
    // Each tool must also have been started with the system's folder as its working folder.
    for (const test::ToolCall &call : calls) EXPECT_EQ(folded(call.folder), folded(system)) << call.tool;
}

TEST_F(VarasetWindow, AFailedStepShowsItsTextAndTheUserMayRetry) {
    // Set before the click, so that the second of the three tools fails with a code that has to
    // appear in the message.
    record_.setExitCode("pnputil.exe", 7);
    HWND form = start();
    ASSERT_NE(form, nullptr);
    install(form);
    HWND failed = waitForDialog(look::kFailureTitle);
    ASSERT_NE(failed, nullptr) << "no error dialog";
    EXPECT_THAT(childTexts(failed), testing::Contains("Falha ao instalar o driver. Código: 7"));
    answer(failed, "&OK");
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(control(form, look::kBtnInstalar)) != FALSE; }));
    // The port script and the driver tool ran; the printer step after the failed one did not.
    EXPECT_EQ(record_.calls().size(), 2u);

    // The driver tool's code 3 counts as success; the port is made again, as the user asked.
    record_.setExitCode("pnputil.exe", 3);
    // Clears the two calls of the first attempt, so the count of 3 at the end covers the retry
    // alone: port, driver and printer.
    record_.clear();
    // Clicks the button directly, since the box is still ticked and install() would untick it.
    clickAtCentre(control(form, look::kBtnInstalar));
    HWND done = waitForDialog(look::kSuccessTitle);
    ASSERT_NE(done, nullptr);
    answer(done, "&OK");
    EXPECT_TRUE(ended(0));
    EXPECT_EQ(record_.calls().size(), 3u);
}

// Puts the stand-in tools of the prefix's System32 back when a test has removed them.
struct StandInsBack {
    // A destructor runs however the test is left, also when an ASSERT returns early. Without it
    // the later tests in this prefix would find no tools. The driver files need no such care, as
    // SetUp copies them into each test's own folder.
    ~StandInsBack() {
        const std::string standIn = test::besideThisProgram("varaset_stand_in_tool.exe");
        for (const char *tool : {"\\cscript.exe", "\\pnputil.exe"}) test::copyFile(standIn, systemFolder() + tool);
    }
};

TEST_F(VarasetWindow, MissingFilesAndToolsStopBeforeAnythingRuns) {
    const StandInsBack standInsBack;
    const std::string system = systemFolder();
    struct Case {
        std::string missing;
        std::string text;
    };
    // Nothing is put back between the cases, so each message must name the newest missing file
    // while the earlier ones are still gone. The order therefore matters: it runs from what the
    // program checks last to what it checks first. In the fourth case all four files are missing
    // and the driver file is the one named.
    const std::vector<Case> cases = {
        {driverFile("prnport.vbs"), "prnport.vbs não encontrado:\n" + driverFile("prnport.vbs")},
        {system + "\\cscript.exe", "cscript.exe não encontrado no Windows."},
        {system + "\\pnputil.exe", "pnputil.exe não encontrado no Windows."},
        {driverFile("RCP80EN.inf"), "Arquivo do driver não encontrado:\n" + driverFile("RCP80EN.inf")},
    };
    HWND form = start();
    ASSERT_NE(form, nullptr);
    clickAtCentre(control(form, look::kCB_IAgree));
    for (const Case &c : cases) {
        ASSERT_TRUE(DeleteFileW(widen(c.missing).c_str())) << c.missing;
        clickAtCentre(control(form, look::kBtnInstalar));
        HWND failed = waitForDialog(look::kFailureTitle);
        ASSERT_NE(failed, nullptr) << c.missing;
        EXPECT_THAT(childTexts(failed), testing::Contains(c.text));
        answer(failed, "&OK");
        // The button must be enabled again before the next case clicks it.
        ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(control(form, look::kBtnInstalar)) != FALSE; }));
    }
    // Counts over all four attempts: no tool ran in any of them, not even one that was still in
    // place.
    EXPECT_THAT(record_.calls(), IsEmpty());
}

TEST_F(VarasetWindow, CancelAsksAndNoLeavesTheWindowAsItWas) {
    HWND form = start();
    ASSERT_NE(form, nullptr);
    // Ticking the box first gives the window a state that the answer No has to preserve.
    clickAtCentre(control(form, look::kCB_IAgree));
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(control(form, look::kBtnInstalar)) != FALSE; }));

    clickAtCentre(control(form, look::kBntCancelar));
    HWND question = waitForDialog(look::kCancelTitle);
    ASSERT_NE(question, nullptr) << "no question";
    EXPECT_THAT(childTexts(question), testing::Contains(look::kCancelQuestion));
    answer(question, "&Não");
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_EQ(SendMessageW(control(form, look::kCB_IAgree), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(control(form, look::kBtnInstalar)));

    // Asks a second time, which also shows that No did not use the question up; Sim then ends the
    // program with code 0 and without a tool having run.
    clickAtCentre(control(form, look::kBntCancelar));
    question = waitForDialog(look::kCancelTitle);
    ASSERT_NE(question, nullptr);
    answer(question, "&Sim");
    EXPECT_TRUE(ended(0));
    EXPECT_THAT(record_.calls(), IsEmpty());
}

}  // namespace
}  // namespace varaset
