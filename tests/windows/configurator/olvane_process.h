// Olvane.exe as a user starts it, seen from outside: its windows found by class and
// caption, its controls by the identifiers of the window description, texts read and set
// through window messages, buttons pressed with BM_CLICK, the colour of a control read
// off the screen, and what the virtual printer stored.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "window_description.h"
#include "windows_ui.h"

namespace configurator::test {

using ostrel::test::besideThisProgram;
using ostrel::test::environment;
using ostrel::test::waitFor;
std::wstring widen(const std::string &utf8);

class Olvane {
public:
    Olvane() = default;
    ~Olvane();
    Olvane(const Olvane &) = delete;
    Olvane &operator=(const Olvane &) = delete;

    // Starts Olvane.exe (beside this test program) with `arguments`; its main window once
    // it shows, or null.
    HWND start(const std::wstring &arguments);
    // Closes the main window; true when the program then ends with status 0.
    bool close();

    HWND main() const { return main_; }
    HWND control(const description::Control &control) const { return GetDlgItem(main_, control.id); }
    HWND control(const char *name) const;

private:
    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
};

struct Finished {
    DWORD status = 1;
    std::string output;  // standard output and standard error
};
// Runs Olvane.exe with `arguments` to its end (at most 20 s), with its output caught.
Finished runToEnd(const std::wstring &arguments);

// A window's text, through WM_GETTEXT (the edit's own text, not only the caption kept by
// the window manager).
std::wstring textOf(HWND window);
void setText(HWND window, const std::wstring &text);
// Presses the button as a click does, without waiting for what it starts.
void press(HWND button);

// The number of pixels of exactly `colour` on the screen inside `window`.
int pixelsOfColour(HWND window, description::Rgb colour);

// The top-level window of `className` owned by the program, visible, or null.
HWND visibleWindow(const wchar_t *className);
// In a message dialog: its message (the longest text of its labels) and a button by its
// caption.
std::wstring messageOf(HWND dialog);
HWND buttonOf(HWND dialog, const std::wstring &caption);

// The value of `key` in the virtual printer's settings.conf ("" when none).
std::string storedSetting(const std::string &key);

// The names of the receipts the virtual printer saved so far (receipt-NNNN.bin), and the
// raw bytes of the first one saved after `before` (empty when none came within 10 s).
std::vector<std::string> savedReceipts();
std::string nextReceipt(const std::vector<std::string> &before);

// A file beside Olvane.exe for the life of the object.
class FileBesideTheProgram {
public:
    FileBesideTheProgram(const wchar_t *name, const std::string &bytes);
    ~FileBesideTheProgram();
    FileBesideTheProgram(const FileBesideTheProgram &) = delete;
    FileBesideTheProgram &operator=(const FileBesideTheProgram &) = delete;

private:
    std::wstring path_;
};

}  // namespace configurator::test
