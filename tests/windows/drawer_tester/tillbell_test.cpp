// Tillbell.exe under Wine on a virtual X display, against the virtual printer: its windows
// are found by class, control identifier and text, "Abrir Gaveta" gets a real mouse
// click, the red warning shows while the printer's drawer is open (only the pulse opens
// it) and goes when the printer closes it, and the pulse went out as its bytes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_log.h"
#include "window_description.h"
#include "windows_ui.h"

namespace {

namespace look = tillbell::description;
using ostrel::test::besideThisProgram;
using ostrel::test::clickAtCentre;
using ostrel::test::environment;
using ostrel::test::waitFor;

// With length -1 the count includes the terminating zero: "ab" gives n = 3, and the final resize
// brings the string back to 2. Without it the extra zero would make comparisons with textOf fail.
std::wstring widen(const char *utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
    return wide;
}

// Holds at most 255 characters; a longer text comes back cut.
std::wstring textOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Each test has a fixture of its own and so its own Tillbell process: start fills process_, and
// TearDown ends that process and closes both handles.
class TillbellTest : public testing::Test {
protected:
    void SetUp() override {
        if (host_.empty()) GTEST_SKIP() << "run through with_virtual_printer.sh on an X display";
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp or a failed start, when there is no process to
        // end.
        if (process_.hProcess == nullptr) return;
        // A wait of zero only asks whether the process still runs, as it does when an assertion
        // stopped the test before WM_CLOSE. Left alive, its window could be found by the next
        // test's FindWindowW.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    HWND start(const std::string &printer) {
        // The quotes keep a folder with spaces in one argument. The string is not const because
        // CreateProcessW may write to its command line buffer.
        std::wstring command = L"\"" + besideThisProgram(L"Tillbell.exe") + L"\" --printer " + widen(printer.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
            return nullptr;
        }
        HWND main = nullptr;
        waitFor(
            [&] {
                main = FindWindowW(widen(look::kGaveta.className).c_str(), widen(look::kGaveta.caption).c_str());
                return main != nullptr && IsWindowVisible(main);
            },
            std::chrono::seconds(20));
        return main;
    }
    const std::string host_ = environment("OSTREL_VP_HOST");
    PROCESS_INFORMATION process_{};
};

TEST_F(TillbellTest, AbrirGaveta_PulsesTheDrawerAndTheWarningShowsUntilItCloses) {
    HWND main = start("net:" + host_);
    ASSERT_NE(main, nullptr) << "no F_Gaveta window";

    RECT client{};
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, look::kGaveta.clientWidth);
    EXPECT_EQ(client.bottom, look::kGaveta.clientHeight);

    HWND label = GetDlgItem(main, look::kLabel1.id);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(IsWindowVisible(label));
    EXPECT_EQ(textOf(label), widen(look::kLabel1.text));

    // The button is found by class and text and its identifier compared afterwards, so the two
    // ways of naming it are checked against each other.
    HWND button = FindWindowExW(main, nullptr, L"Button", widen(look::kButton1.text).c_str());
    ASSERT_NE(button, nullptr) << "no \"Abrir Gaveta\" button";
    EXPECT_EQ(GetDlgCtrlID(button), look::kButton1.id);

    // The warning is a top-level window that exists, hidden, from the start; FindWindowW finds
    // hidden windows too, and a null caption matches any title.
    HWND warning = FindWindowW(widen(look::kWarning.className).c_str(), nullptr);
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(IsWindowVisible(warning));

    SetForegroundWindow(main);
    clickAtCentre(button);

    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(warning) != FALSE; }, std::chrono::seconds(5)))
        << "the warning did not show";
    HWND warningText = GetDlgItem(warning, look::kLWarning.id);
    EXPECT_EQ(textOf(warningText), widen(look::kLWarning.text));
    RECT shown{};
    GetClientRect(warning, &shown);
    EXPECT_EQ(shown.right, look::kWarning.clientWidth);
    EXPECT_EQ(shown.bottom, look::kWarning.clientHeight);

    // The virtual printer closes its drawer 1.5 s after the pulse; the blink timer sees it.
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(warning) == FALSE; }, std::chrono::seconds(6)))
        << "the warning stayed after the drawer closed";

    PostMessageW(main, WM_CLOSE, 0, 0);
    // Waiting for the exit also means that the tester has finished with its log before the log is
    // read below.
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process_.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);

    // The printer keeps no page of bytes that print nothing; what went out is in the
    // SDK's log, which the tester writes to this test's own temporary folder.
    const auto texts = ostrel::test::logTexts();
    // The whole entry has to match, not a part of it.
    const auto has = [&](const std::string &text) {
        return std::find(texts.begin(), texts.end(), ostrel::test::printerText(text)) != texts.end();
    };
    // The length of 5 is ESC p with its three parameter bytes; the log line spells out just the
    // first two bytes.
    EXPECT_TRUE(has("POS_Control_CashDraw() ready Kvex_serial_write(),gCmdBuf[]=0x1b,0x70,gCmdBufLen=5"));
    EXPECT_TRUE(has("POS_Control_CashDraw() Kvex_serial_write() Success!"));
}

// Without Ostrel.dll beside it the program does not start: the system's loader stops it
// before any window, with its own "DLL not found" status.
TEST(TillbellAlone, WithoutTheSdkLibrary_TheSystemRefusesToStartIt) {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    const std::wstring folder = std::wstring(base) + L"tillbell-alone";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring program = folder + L"\\Tillbell.exe";
    ASSERT_TRUE(CopyFileW(besideThisProgram(L"Tillbell.exe").c_str(), program.c_str(), FALSE));
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The loader refuses either at the start (Wine) or in the new process (Windows).
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                       &process)) {
        ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        EXPECT_EQ(exitCode, 0xC0000135u);  // STATUS_DLL_NOT_FOUND
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    EXPECT_EQ(FindWindowW(widen(look::kGaveta.className).c_str(), nullptr), nullptr);
    DeleteFileW(program.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(TillbellTest, NoPrinter_TheLabelSaysSoInRed) {
    // Nothing listens on port 9100 of this address.
    HWND main = start("net:127.0.0.254");
    ASSERT_NE(main, nullptr);
    HWND label = GetDlgItem(main, look::kLabel1.id);
    EXPECT_TRUE(IsWindowVisible(label));
    EXPECT_EQ(textOf(label), widen(look::kLabel1NotFoundText));
    // The tester has to close normally without a printer as well.
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 10000), WAIT_OBJECT_0);
}

}  // namespace
