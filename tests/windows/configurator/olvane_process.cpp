/*
 * Drives Olvane.exe from another process through window messages, pixels on the screen and files
 * on disk. An Olvane object owns one running program: start must come first, because control and
 * close work on the window and process it records, and the destructor ends whatever still runs.
 * runToEnd is the separate path for runs that finish by themselves, with their output read through
 * a pipe. The receipt and setting helpers read the folder named by OSTREL_VP_OUTPUT afresh on each
 * call, so tests can poll them until the printer has stored something.
 */
#include "olvane_process.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace configurator::test {

std::wstring widen(const std::string &utf8) {
    if (utf8.empty()) return {};
    // The length of -1 makes the count include the terminating null, which the resize below drops
    // again. For "é", two bytes in UTF-8, n is 2 and the result has one character.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
    return wide;
}

// A null process handle means nothing was started. Otherwise a program still running, for example
// after a failed assertion, is terminated, and the wait lets it really end before the next test
// starts another.
Olvane::~Olvane() {
    if (process_.hProcess == nullptr) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
}

HWND Olvane::start(const std::wstring &arguments) {
    // The path is quoted because it may contain spaces. The string is a local, non-const one
    // because CreateProcessW may write into its command line buffer.
    std::wstring command = L"\"" + besideThisProgram(L"Olvane.exe") + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
        return nullptr;
    }
    const std::wstring className = widen(description::kForm1.className);
    const std::wstring caption = widen(description::kForm1.caption);
    waitFor(
        [&] {
            main_ = FindWindowW(className.c_str(), caption.c_str());
            return main_ != nullptr && IsWindowVisible(main_);
        },
        std::chrono::seconds(20));
    return main_;
}

Finished runToEnd(const std::wstring &arguments) {
    Finished finished;
    // The TRUE makes both pipe ends inheritable, which the child needs for its output. The read
    // end is taken out again below, so that the child holds only the write end.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return finished;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + besideThisProgram(L"Olvane.exe") + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // This process must give up its own write end before reading. While it stayed open, ReadFile
    // would never report the end of the output and the loop would hang.
    CloseHandle(writeEnd);
    // The output is drained before the wait, since a child blocked on a full pipe would never
    // exit. If the program does not start or does not end in time, status keeps its initial 1.
    if (started) {
        char chunk[1024];
        DWORD got = 0;
        while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) finished.output.append(chunk, got);
        if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &finished.status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(readEnd);
    return finished;
}

bool Olvane::close() {
    // The message is posted, so a program busy closing cannot block the test here. The wait bounds
    // it to 10 seconds, and the handles stay open for the destructor.
    PostMessageW(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) return false;
    DWORD status = 1;
    GetExitCodeProcess(process_.hProcess, &status);
    return status == 0;
}

HWND Olvane::control(const char *name) const {
    const description::Control *described = description::findControl(description::kForm1, name);
    return described != nullptr ? GetDlgItem(main_, described->id) : nullptr;
}

std::wstring textOf(HWND window) {
    // The buffer starts zeroed, so a window that hangs or is gone gives an empty text. At most 511
    // characters fit before the null.
    wchar_t text[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

void setText(HWND window, const std::wstring &text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &result);
}

// A click may open a modal dialog, and sending the message would then block until that dialog
// closed. Callers must therefore wait for the effect of the press.
void press(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

int pixelsOfColour(HWND window, description::Rgb colour) {
    RECT area{};
    GetWindowRect(window, &area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return 0;
    // The copy is taken from the screen and not from the window, so it counts what is really
    // displayed, including anything that covers the window.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height stores the rows from the top down. At 32 bits a pixel the rows have no
    // padding, so the bitmap can be walked as one array of width * height pixels.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GDI may batch its drawing calls. The flush makes sure the copy is complete before the bits
    // are read directly.
    GdiFlush();
    int count = 0;
    const auto *pixel = static_cast<const std::uint32_t *>(bits);
    // A pixel reads as 0x00RRGGBB, so red 255, green 0, blue 0 becomes 0xFF0000. The mask in the
    // loop drops the top byte, which carries no colour.
    const std::uint32_t wanted = (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
    for (int i = 0; i < width * height; ++i) {
        if ((pixel[i] & 0xFFFFFF) == wanted) ++count;
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return count;
}

HWND visibleWindow(const wchar_t *className) {
    HWND found = FindWindowW(className, nullptr);
    return found != nullptr && IsWindowVisible(found) ? found : nullptr;
}

std::wstring messageOf(HWND dialog) {
    // Only direct children of class Static are considered. The first one wins among equal lengths,
    // and a dialog without label text gives an empty string.
    std::wstring longest;
    for (HWND child = FindWindowExW(dialog, nullptr, L"Static", nullptr); child != nullptr;
         child = FindWindowExW(dialog, child, L"Static", nullptr)) {
        const std::wstring text = textOf(child);
        if (text.size() > longest.size()) longest = text;
    }
    return longest;
}

HWND buttonOf(HWND dialog, const std::wstring &caption) {
    return FindWindowExW(dialog, nullptr, L"Button", caption.c_str());
}

std::string storedSetting(const std::string &key) {
    std::ifstream file(environment("OSTREL_VP_OUTPUT") + "\\settings.conf");
    std::string line;
    while (std::getline(file, line)) {
        // The "=" belongs to the match, so a key does not match a longer one that starts with it.
        // For "speed" the line "speed=2" gives what follows the sixth character, "2".
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

std::vector<std::string> savedReceipts() {
    std::vector<std::string> names;
    const std::string folder = environment("OSTREL_VP_OUTPUT");
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\receipt-*.bin").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string nextReceipt(const std::vector<std::string> &before) {
    std::string bytes;
    waitFor([&] {
        for (const std::string &name : savedReceipts()) {
            // Names already in `before` are passed over, so callers must take that list before
            // they trigger the printing.
            if (std::find(before.begin(), before.end(), name) != before.end()) continue;
            std::ifstream in(environment("OSTREL_VP_OUTPUT") + "\\" + name, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return true;
        }
        return false;
    });
    return bytes;
}

FileBesideTheProgram::FileBesideTheProgram(const wchar_t *name, const std::string &bytes)
    : path_(besideThisProgram(name)) {
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before the program is started. Binary mode keeps "\r\n" as given.
    std::ofstream(path_.c_str(), std::ios::binary) << bytes;
}

FileBesideTheProgram::~FileBesideTheProgram() { DeleteFileW(path_.c_str()); }

}  // namespace configurator::test
