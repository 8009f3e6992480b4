// What the configurator's two Win32 windows share in building from their descriptions:
// the typed drop-downs, a group enabled with everything in it, and the grey look of labels
// and frames.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "window_description.h"

namespace configurator::win32 {

class DescribedControls {
public:
    DescribedControls() = default;
    DescribedControls(const DescribedControls &) = delete;
    DescribedControls &operator=(const DescribedControls &) = delete;
    ~DescribedControls();

    // Every control of `window` as a child of `parent`; `typed(name)` tells the drop-downs
    // that also take typed text, `underlined(name)` the labels drawn underlined.
    void create(HWND parent, const description::Window &window, bool (*typed)(const char *name),
                bool (*underlined)(const char *name));
    HWND operator[](const char *name) const;
    // The control and every control inside it, at any depth.
    void setEnabled(const char *name, bool enabled) const;

private:
    const description::Window *window_ = nullptr;
    HWND parent_ = nullptr;
    std::vector<HFONT> fonts_;
};

// WM_CTLCOLORSTATIC of a described window: labels and frames in `textColour` on the
// window's background; 0 (the system's colours) for an edit that is disabled or read-only.
LRESULT colourStatic(const description::Window &window, HWND control, HDC dc, COLORREF textColour);

// A control's text as bytes, one character one byte ('?' for a character beyond 0xFF),
// and back.
std::string latin1TextOf(HWND control);
void setLatin1Text(HWND control, const std::string &bytes);

}  // namespace configurator::win32
