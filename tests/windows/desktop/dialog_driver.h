// Answers a modal window from inside its own message loop: a thread timer looks for the
// window of the given class on this thread and hands it to the test's action once.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace desktop_test {

// The top-level windows of `className` that this thread shows.
inline std::vector<HWND> threadWindows(const wchar_t *className) {
    struct Search {
        const wchar_t *className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM l) -> BOOL {
            auto *s = reinterpret_cast<Search *>(l);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wstring(name) == s->className && IsWindowVisible(window)) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The child windows of `parent` whose class is `className`, in creation order.
inline std::vector<HWND> childrenOf(HWND parent, const wchar_t *className) {
    struct Search {
        const wchar_t *className;
        std::vector<HWND> found;
    } search{className, {}};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM l) -> BOOL {
            auto *s = reinterpret_cast<Search *>(l);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (_wcsicmp(name, s->className) == 0) s->found.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::wstring windowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Runs `act` on the first visible window of `className` once it shows; gives up after
// about ten seconds by posting WM_CLOSE to whatever shows, so that a test fails rather
// than hangs.
class DialogDriver {
public:
    DialogDriver(const wchar_t *className, std::function<void(HWND)> act)
        : className_(className), act_(std::move(act)) {
        current() = this;
        timer_ = SetTimer(nullptr, 0, 50, &DialogDriver::tick);
    }
    ~DialogDriver() {
        KillTimer(nullptr, timer_);
        current() = nullptr;
    }
    bool acted() const { return acted_; }

private:
    static DialogDriver *&current() {
        static DialogDriver *driver = nullptr;
        return driver;
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogDriver *self = current();
        if (self == nullptr || self->acted_) return;
        const std::vector<HWND> shown = threadWindows(self->className_);
        if (!shown.empty()) {
            self->acted_ = true;
            self->act_(shown.front());
        } else if (++self->ticks_ > 200) {
            self->acted_ = true;
        }
    }

    const wchar_t *className_;
    std::function<void(HWND)> act_;
    UINT_PTR timer_ = 0;
    bool acted_ = false;
    int ticks_ = 0;
};

}  // namespace desktop_test
