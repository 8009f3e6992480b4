// install.exe's windows under Wine on a virtual display, answered by real keys and mouse
// clicks: the questions of an installation in their order with the main window's system
// text, title percentage and progress bar, the uninstall report of a removal with a file
// in use closed by its OK button, and the question dialog's check box.
#include <gtest/gtest.h>

#include "installer_harness.h"

#include <commctrl.h>

#include <thread>

#include "win32/confirmation_dialog.h"
#include "window_description.h"

namespace installer_test {
namespace {

namespace look = installer::windows;

// Asked of the control itself: an edit control of another process keeps its text apart
// from its caption.
std::wstring textOf(HWND window) {
    // The system copies the text between processes for WM_GETTEXT, so a local buffer is enough. It
    // holds 2047 characters and a terminator; longer text is cut. A window that hangs or takes
    // over five seconds yields an empty string, because the buffer starts zeroed.
    wchar_t text[2048] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// Turns each "\r\n" into "\n" by erasing only the '\r', so expected messages can be written with
// plain "\n". The next search starts at the same index, which now holds the '\n': "a\r\nb" becomes
// "a\nb".
std::wstring lines(std::wstring text) {
    for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at)) text.erase(at, 1);
    return text;
}

// A question or message as it showed.
struct Shown {
    std::wstring title;
    // Line breaks are "\n" only, since describe() passes the text through lines().
    std::wstring message;
    std::vector<std::wstring> buttons;
    std::wstring mainTitle;  // the main window's title at that moment
    std::wstring system;     // its L_Sys text
    // Stays -1 when no main window was found, which tells that case apart from a bar standing at
    // 0.
    int progress = -1;       // its progress bar
};

// Looks at top-level windows only. The lambda has to convert to a plain callback, so it captures
// nothing, and the class name and result list travel together through the LPARAM.
std::vector<HWND> visibleWindowsOf(const wchar_t *className) {
    std::pair<const wchar_t *, std::vector<HWND>> search{className, {}};
    EnumWindows(
        [](HWND window, LPARAM l) {
            auto *found = reinterpret_cast<std::pair<const wchar_t *, std::vector<HWND>> *>(l);
            if (IsWindowVisible(window) && classOf(window) == found->first) found->second.push_back(window);
            // TRUE keeps the enumeration going, so every matching window is collected and not just
            // the first.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

std::vector<HWND> childrenOf(HWND window) {
    std::vector<HWND> children;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM l) {
            reinterpret_cast<std::vector<HWND> *>(l)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// Check boxes share the "Button" class, so the type bits of the style must be tested too.
// BS_PUSHBUTTON is 0, so the style alone would also accept controls of other classes. The default
// button carries BS_DEFPUSHBUTTON instead.
bool isPushButton(HWND child) {
    const LONG style = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
    return classOf(child) == L"Button" && (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON);
}

// Takes a snapshot of the dialog and, if there is one, of the main window behind it. It must run
// before the dialog is answered, because the texts are read from live windows.
Shown describe(HWND dialog) {
    Shown shown;
    shown.title = textOf(dialog);
    for (HWND child : childrenOf(dialog)) {
        // Empty static controls are skipped so that they can't overwrite the message. If several
        // had text, the last one enumerated would win.
        if (classOf(child) == L"Static" && !textOf(child).empty()) shown.message = lines(textOf(child));
        if (isPushButton(child)) shown.buttons.push_back(textOf(child));
    }
    if (HWND main = FindWindowW(L"TF_Install", nullptr)) {
        shown.mainTitle = textOf(main);
        shown.system = textOf(GetDlgItem(main, look::kInstallControls[1].id));
        // PBM_GETPOS carries no pointers, so it can be sent straight to a control of another
        // process.
        shown.progress = static_cast<int>(SendMessageW(GetDlgItem(main, look::kInstallControls[0].id), PBM_GETPOS, 0, 0));
    }
    return shown;
}

// The system may refuse a foreground request or carry it out late, so it is repeated until the
// window really is in front, for up to five seconds. Callers check the result, because injected
// input goes to whatever is in front.
bool bringForward(HWND window) {
    return waitFor(
        [&] {
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        },
        std::chrono::seconds(5));
}

// Sends key down and key up in one SendInput call, so no other input can come between them. The
// key goes to the window with the keyboard focus, hence the bringForward() before it.
void pressKey(WORD key) {
    INPUT press[2] = {};
    press[0].type = INPUT_KEYBOARD;
    press[0].ki.wVk = key;
    press[1].type = INPUT_KEYBOARD;
    press[1].ki.wVk = key;
    press[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, press, sizeof(INPUT));
}

void clickAtCentre(HWND control) {
    RECT area{};
    GetWindowRect(control, &area);
    // The button events below carry no movement and act where the cursor stands, so it is placed
    // first. A control spanning 100 to 180 across the screen is clicked at 140. Its window must be
    // on top, or the click lands on whatever covers it.
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    INPUT press[2] = {};
    press[0].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].type = INPUT_MOUSE;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, press, sizeof(INPUT));
}

// A form that is only hidden counts as closed, since its handle may outlive its time on screen.
bool gone(HWND window) { return !IsWindow(window) || !IsWindowVisible(window); }

// Answers each question and message with Enter (Yes, the default, or OK) and hands the
// uninstall report to `onReport`, until the run and everything it started have ended.
std::vector<Shown> answerWithEnter(Started &run, const std::function<void(HWND)> &onReport = {}) {
    // Holds the message dialogs only, in the order they appeared. Report windows go to the
    // callback and are not recorded.
    std::vector<Shown> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // A zero limit makes waitForAll() a single check, so each pass polls the run and then looks
    // for windows. The deadline of 120 seconds keeps a stuck run from blocking the tests forever.
    while (!run.waitForAll(std::chrono::milliseconds(0)) && std::chrono::steady_clock::now() < deadline) {
        const std::vector<HWND> reports = visibleWindowsOf(L"TF_Uninstall");
        if (!reports.empty() && onReport) {
            onReport(reports.front());
            // Waiting for the report to close keeps the next pass from handing the same window to
            // the callback again.
            waitFor([&] { return gone(reports.front()); }, std::chrono::seconds(10));
            continue;
        }
        const std::vector<HWND> dialogs = visibleWindowsOf(L"TMessageForm");
        if (dialogs.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        HWND dialog = dialogs.front();
        seen.push_back(describe(dialog));
        // Giving up returns the dialogs seen so far, so the caller's check on their number fails
        // instead of a key going to the wrong window.
        if (!bringForward(dialog)) break;
        pressKey(VK_RETURN);
        // Without this wait the next pass could find the same dialog still visible, record it
        // twice and send a second Enter to its successor.
        if (!waitFor([&] { return gone(dialog); }, std::chrono::seconds(10))) break;
    }
    return seen;
}

class InstallWindows : public testing::Test {
protected:
    void SetUp() override {
        forgetSamplePackage();
        marks_ = L"C:\\marks_windows";
        removeTree(marks_);
        CreateDirectoryW(marks_.c_str(), nullptr);
        // Set in this process because the installer and the programs it starts inherit the
        // environment.
        SetEnvironmentVariableW(L"INSTALLER_TEST_MARKS", marks_.c_str());
        package_ = makeSamplePackage(L"C:\\pkg");
    }
    void TearDown() override {
        // The pending renames are dropped before the restart, which therefore has none left to
        // carry out.
        forgetSamplePackage();
        restartTheSystem();
    }
    std::wstring marks_;
    std::wstring package_;
};

std::wstring w(const char *utf8Text) { return wide(utf8Text); }

TEST_F(InstallWindows, Installation_AnsweredWithEnter_AsksInOrderAndShowsItsProgress) {
    Started run(L"\"" + package_ + L"\\install.exe\"");
    const std::vector<Shown> seen = answerWithEnter(run);
    // exitCode() is an optional: a process that never started or is still running gives no value
    // and fails this comparison too.
    EXPECT_EQ(run.exitCode(), 0u);

    const std::vector<std::wstring> expected = {
        w("Instala Driver MTXR V2.10 ?"),
        w("Usar \"C:\\Program Files\\Vorn\" Como diretório de instalação?"),
        w("***ATENÇÂO***\nInstalar o driver USB da impressora?"),
        w("Criar atalho no Desktop para Olvane.exe ?"),
        w("Adicionar Olvane.exe ao Menu Iniciar ?"),
        w("Adicionar Tillbell.exe ao Menu Iniciar ?"),
        w("Iniciar Automaticamente Tillbell.exe ?"),
        w("Fim da Instalação\n"),
    };
    // Must be an ASSERT, because the checks below index into seen and would run past its end if
    // dialogs were missing.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i].message, expected[i]) << i;

    // The questions are confirmations with Portuguese captions; the folder one can abort.
    EXPECT_EQ(seen[0].title, w("Confirmação"));
    EXPECT_EQ(seen[0].buttons, (std::vector<std::wstring>{w("&Sim"), w("&Não")}));
    EXPECT_EQ(seen[1].buttons, (std::vector<std::wstring>{w("&Sim"), w("&Não"), w("Abortar")}));
    EXPECT_EQ(seen.back().buttons, (std::vector<std::wstring>{w("&OK")}));

    // The main window: the system detected, and the percentage in its title and bar.
    EXPECT_EQ(seen[0].system, w("Detectado Win10-64"));
    EXPECT_EQ(seen[0].mainTitle, w("Instalação VORN V2.5 -0%"));
    EXPECT_EQ(seen[0].progress, 0);
    // The fourth dialog, the desktop shortcut question, comes up when title and bar both stand at
    // 60.
    EXPECT_EQ(seen[3].mainTitle, w("Instalação VORN V2.5 -60%"));
    EXPECT_EQ(seen[3].progress, 60);
    EXPECT_EQ(seen.back().mainTitle, w("Instalação VORN V2.5 -100%"));
    EXPECT_EQ(seen.back().progress, 100);

    EXPECT_EQ(value(kSampleKey, L"DisplayName"), "Driver MTXR V2.10");
    EXPECT_TRUE(exists(knownFolder(FOLDERID_Desktop) + L"\\Olvane.lnk"));
}

TEST_F(InstallWindows, Removal_WithAFileInUse_ShowsTheReportUntilItsOkButtonIsClicked) {
    ASSERT_EQ(runAndWait(L"\"" + package_ + L"\\install.exe\" --unattended").exitCode, 0u);
    const std::wstring inUse = windowsFolder() + L"\\system32\\mtxport64.dll";
    // Sharing is for reading only, without FILE_SHARE_DELETE, so the removal can't delete the
    // library while this handle is open. That is what makes the report appear.
    HANDLE held = CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const std::wstring installed = installedFolder();
    Started run(L"\"" + installed + L"\\install.exe\" \"" + installed + L"\"");
    std::wstring reportTitle;
    std::wstring reportText;
    RECT reportClient{};
    // The report's texts and size are copied inside the callback, while the window still exists;
    // after the click there is nothing left to ask.
    const std::vector<Shown> seen = answerWithEnter(run, [&](HWND report) {
        reportTitle = textOf(report);
        reportText = textOf(GetDlgItem(report, look::kUninstallControls[0].id));
        GetClientRect(report, &reportClient);
        HWND ok = GetDlgItem(report, look::kUninstallControls[1].id);
        if (bringForward(report)) clickAtCentre(ok);
    });
    // Kept open until the whole run has ended, and closed before TearDown, which deletes this same
    // library.
    CloseHandle(held);
    EXPECT_EQ(run.exitCode(), 0u);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, w("Desinstala Driver MTXR V2.10 ?"));
    EXPECT_EQ(seen[1].message, w("***ATENÇÂO***\nRemover o driver USB da impressora?"));
    EXPECT_EQ(seen[2].message, w("Fim da Desinstalação\n***É NECESSÁRIO REINICIAR O COMPUTADOR***"));

    EXPECT_EQ(reportTitle, w("***Relatório de desinstalação***"));
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    EXPECT_EQ(reportClient.right, look::kUninstallWindow.clientWidth);
    EXPECT_EQ(reportClient.bottom, look::kUninstallWindow.clientHeight);
    const std::wstring reportFile = knownFolder(FOLDERID_ProgramFiles) + L"\\Vorn\\Driver MTXR V2.10_Unistall_Log";
    // The report text is not passed through lines(), so its breaks are compared as "\r\n".
    EXPECT_EQ(reportText, w("Operação pendente = Remoção [system64]\\sys\\mtxport64.dll\r\n"
                            "Log gerado por \"install V2.5\"\r\n"
                            "   ***Relatorio gravado em:***\r\n   ") +
                              reportFile);
    EXPECT_TRUE(exists(reportFile));
}

// The system detected, as the main window shows it, for each Windows version Wine can play
// in a 64-bit prefix (its version record and registry values alike); No to the first
// question then ends the run at once, with nothing installed.
struct Detection {
    // Passed to winecfg and also used as the suffix of the test's name.
    const char *wineVersion;
    const char *shown;
};

class SystemDetection : public testing::TestWithParam<Detection> {
protected:
    void SetUp() override {
        forgetSamplePackage();
        package_ = makeSamplePackage(L"C:\\pkg");
        setWineVersion(wide(GetParam().wineVersion));
    }
    // Puts back Windows 10, which the installation test relies on when it expects "Win10-64".
    void TearDown() override { setWineVersion(L"win10"); }
    static void setWineVersion(const std::wstring &version) {
        runAndWait(windowsFolder() + L"\\system32\\winecfg.exe -v " + version, std::chrono::seconds(60));
    }
    std::wstring package_;
};

TEST_P(SystemDetection, TheMainWindowNamesTheSystemAndNoToTheFirstQuestionEndsTheRun) {
    Started run(L"\"" + package_ + L"\\install.exe\"");
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<HWND> dialogs = visibleWindowsOf(L"TMessageForm");
            dialog = dialogs.empty() ? nullptr : dialogs.front();
            return dialog != nullptr;
        },
        std::chrono::seconds(30)));
    const Shown first = describe(dialog);
    EXPECT_EQ(first.message, w("Instala Driver MTXR V2.10 ?"));
    EXPECT_EQ(first.system, w(GetParam().shown));
    // The caption has to match exactly, including the ampersand that marks the shortcut letter.
    HWND no = FindWindowExW(dialog, nullptr, L"Button", w("&Não").c_str());
    ASSERT_NE(no, nullptr);
    ASSERT_TRUE(bringForward(dialog));
    clickAtCentre(no);
    // If an ASSERT leaves the test early, the destructor of run still ends the installer and
    // everything it started.
    ASSERT_TRUE(run.waitForAll(std::chrono::seconds(30)));
    EXPECT_EQ(run.exitCode(), 0u);
    EXPECT_FALSE(keyExists(kSampleKey));
    EXPECT_FALSE(exists(installedFolder()));
}

INSTANTIATE_TEST_SUITE_P(WineVersions, SystemDetection,
                         testing::Values(Detection{"win10", "Detectado Win10-64"}, Detection{"win81", "Detectado Win8.1-64"},
                                         Detection{"win8", "Detectado Win8-64"}, Detection{"win7", "Detectado Win7-64"},
                                         Detection{"vista", "Detectado WinVista-64"},
                                         Detection{"winxp64", "Detectado Server2003-64"}),
                         [](const testing::TestParamInfo<Detection> &each) { return std::string(each.param.wineVersion); });

// The question routine itself, in this program: the check box is clicked (or not) with
// the mouse and the dialog answered with Enter from another thread.
struct CheckCase {
    bool tick;
    // How often the procedure is expected to be called: 1 for a ticked box, 0 for one left alone.
    int calls;
};

class CheckBoxQuestion : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckBoxQuestion, ATickedBoxCallsTheProcedureOnceAfterTheDialogClosed) {
    int calls = 0;
    bool closedFirst = false;
    RECT box{};
    RECT client{};
    std::vector<std::wstring> buttons;
    std::wstring title;
    // Has to be running before the dialog opens, because the call below returns only with an
    // answer. The thread writes title, client, box and buttons, so the test reads them only after
    // join().
    std::thread answerer([&] {
        HWND dialog = nullptr;
        waitFor(
            [&] {
                const std::vector<HWND> dialogs = visibleWindowsOf(L"TMessageForm");
                dialog = dialogs.empty() ? nullptr : dialogs.front();
                return dialog != nullptr;
            },
            std::chrono::seconds(10));
        if (dialog == nullptr) return;
        title = textOf(dialog);
        GetClientRect(dialog, &client);
        for (HWND child : childrenOf(dialog)) {
            if (isPushButton(child)) buttons.push_back(textOf(child));
            if (classOf(child) != L"Button" || textOf(child) != L"Não perguntar de novo") continue;
            GetWindowRect(child, &box);
            // Converts both corners from screen to client coordinates. With the client area
            // starting at 200 on the screen, a box at 215 becomes 15.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&box), 2);
            if (GetParam().tick && bringForward(dialog)) {
                clickAtCentre(child);
                // Injected clicks are handled later by the dialog's own thread. Waiting for the
                // tick to show keeps the Enter below from closing the dialog first.
                waitFor([&] { return SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED; }, std::chrono::seconds(5));
            }
        }
        if (bringForward(dialog)) pressKey(VK_RETURN);
    });
    const std::uint16_t result = installer::win32::MessageDlgCheck(
        "Instala Driver MTXR V2.10 ?", desktop::MessageType::Confirmation, desktop::Yes | desktop::No, 0, desktop::mrYes, true,
        true, "Não perguntar de novo", [&] {
            ++calls;
            // No message form may be visible by now, which proves that the procedure runs after
            // the dialog has closed.
            closedFirst = visibleWindowsOf(L"TMessageForm").empty();
        });
    answerer.join();

    // 6 is the Windows code for Yes (IDYES), the default button that Enter presses.
    EXPECT_EQ(result, 6);
    EXPECT_EQ(calls, GetParam().calls);
    // closedFirst is set only inside the procedure, so it means nothing when the box was left
    // alone.
    if (calls > 0) {
        EXPECT_TRUE(closedFirst);
    }
    EXPECT_EQ(title, w("Confirmação"));
    EXPECT_EQ(buttons, (std::vector<std::wstring>{w("&Sim"), w("&Não")}));
    // Under the message, 15 pixels in, 20 above the bottom, as wide as the client less 10.
    EXPECT_EQ(box.left, 15);
    EXPECT_EQ(box.top, client.bottom - 20);
    EXPECT_EQ(box.right - box.left, client.right - 10);
}

INSTANTIATE_TEST_SUITE_P(Ticked, CheckBoxQuestion, testing::Values(CheckCase{true, 1}, CheckCase{false, 0}),
                         [](const testing::TestParamInfo<CheckCase> &each) {
                             return each.param.tick ? std::string("Ticked") : std::string("LeftAlone");
                         });

}  // namespace
}  // namespace installer_test
