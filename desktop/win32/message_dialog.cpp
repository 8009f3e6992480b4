#include "message_dialog.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "window_kit.h"

namespace desktop::win32 {

namespace {

// The system's captions, in the order of kButtonKinds, for dialogs that keep them.
constexpr const char *kPlatformCaptions[] = {
    "&Yes", "&No", "&OK", "Cancel", "Abort", "&Retry", "&Ignore", "&All", "No to all", "Yes to &All", "&Help", "&Close",
};
static_assert(std::size(kPlatformCaptions) == std::size(kButtonKinds));

// Buttons carry their modal result above this base, clear of IDOK and IDCANCEL, which the
// dialog manager sends for Enter without a default and for Esc.
constexpr int kButtonIdBase = 1000;
constexpr int kCheckBoxId = 900;
constexpr int kTextId = 901;
constexpr int kIconId = 902;

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextMaxWidth = 420;
constexpr int kButtonHeight = 25;
constexpr int kButtonMinWidth = 75;
constexpr int kButtonGap = 6;
// The check box makes the client area this much taller and sits this far above its bottom.
constexpr int kCheckBoxExtra = 20;
constexpr int kCheckBoxLeft = 15;

const wchar_t *iconOf(MessageType type) {
    switch (type) {
        case MessageType::Warning: return IDI_WARNING;
        case MessageType::Error: return IDI_ERROR;
        case MessageType::Information: return IDI_INFORMATION;
        case MessageType::Confirmation: return IDI_QUESTION;
        case MessageType::Custom: break;
    }
    return nullptr;
}

struct DialogState {
    const MessageDialogRequest *request;
    MessageDialogAnswer answer;
    HFONT font = nullptr;
};

SIZE measure(HWND window, HFONT font, const std::wstring &text, UINT format, int maxWidth) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT area{0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return {area.right - area.left, area.bottom - area.top};
}

HWND child(HWND dialog, const wchar_t *kind, const std::wstring &text, DWORD style, int id, RECT r, HFONT font) {
    HWND made = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return made;
}

void layOut(HWND dialog, DialogState &state) {
    const MessageDialogRequest &request = *state.request;
    HFONT font = state.font;
    const wchar_t *icon = iconOf(request.type);
    const int textLeft = kMargin + (icon != nullptr ? kIconSize + kMargin : 0);
    const std::wstring text = widen(request.text);
    const SIZE textSize = measure(dialog, font, text, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS, kTextMaxWidth);

    struct Shown {
        std::wstring caption;
        int result;
        int width;
    };
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < std::size(kButtonKinds); ++i) {
        if ((request.buttons & kButtonKinds[i].bit) == 0) continue;
        const char *caption =
            request.captions == Captions::Portuguese ? kButtonKinds[i].caption : kPlatformCaptions[i];
        const std::wstring wide = widen(caption);
        const int width = std::max(kButtonMinWidth, static_cast<int>(measure(dialog, font, wide, DT_SINGLELINE, 0).cx) + 20);
        shown.push_back({wide, kButtonKinds[i].result, width});
    }
    int rowWidth = 0;
    for (const Shown &button : shown) rowWidth += button.width;
    if (!shown.empty()) rowWidth += kButtonGap * static_cast<int>(shown.size() - 1);

    const int contentHeight = std::max(static_cast<int>(textSize.cy), icon != nullptr ? kIconSize : 0);
    int clientWidth = std::max(textLeft + static_cast<int>(textSize.cx) + kMargin, rowWidth + 2 * kMargin);
    int checkWidth = 0;
    std::wstring checkCaption;
    if (request.checkBox) {
        checkCaption = widen(request.checkBoxCaption);
        checkWidth = static_cast<int>(measure(dialog, font, checkCaption, DT_SINGLELINE, 0).cx) + 24;
        clientWidth = std::max(clientWidth, kCheckBoxLeft + checkWidth + 10);
    }
    const int rowTop = kMargin + contentHeight + kMargin;
    int clientHeight = rowTop + kButtonHeight + kMargin;

    if (icon != nullptr) {
        HWND picture = child(dialog, L"STATIC", L"", SS_ICON, kIconId, {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize}, font);
        SendMessageW(picture, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
    }
    const int textTop = kMargin + (contentHeight - static_cast<int>(textSize.cy)) / 2;
    child(dialog, L"STATIC", text, SS_LEFT | SS_NOPREFIX, kTextId,
          {textLeft, textTop, textLeft + static_cast<int>(textSize.cx), textTop + static_cast<int>(textSize.cy)}, font);

    int x = (clientWidth - rowWidth) / 2;
    HWND focus = nullptr;
    HWND first = nullptr;
    for (const Shown &button : shown) {
        const bool isDefault = button.result == request.defaultResult;
        HWND made = child(dialog, L"BUTTON", button.caption,
                          WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), kButtonIdBase + button.result,
                          {x, rowTop, x + button.width, rowTop + kButtonHeight}, font);
        if (first == nullptr) first = made;
        if (isDefault) focus = made;
        x += button.width + kButtonGap;
    }
    if (request.checkBox) {
        clientHeight += kCheckBoxExtra;
        child(dialog, L"BUTTON", checkCaption, WS_TABSTOP | BS_AUTOCHECKBOX, kCheckBoxId,
              {kCheckBoxLeft, clientHeight - kCheckBoxExtra, kCheckBoxLeft + clientWidth - 10,
               clientHeight - kCheckBoxExtra + 17},
              font);
    }

    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(dialog, HWND_TOP, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER);

    if (focus != nullptr) {
        SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(focus)), 0);
    } else {
        focus = first;
    }
    if (focus != nullptr) SetFocus(focus);
}

void finish(HWND dialog, DialogState &state, int result) {
    state.answer.result = result;
    state.answer.checked = state.request->checkBox && IsDlgButtonChecked(dialog, kCheckBoxId) == BST_CHECKED;
    EndDialog(dialog, result);
}

INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    auto *state = reinterpret_cast<DialogState *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            state = reinterpret_cast<DialogState *>(l);
            SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
            layOut(dialog, *state);
            return FALSE;  // the default button has the focus already
        case WM_COMMAND: {
            const int id = LOWORD(w);
            if (id > kButtonIdBase && HIWORD(w) == BN_CLICKED) {
                finish(dialog, *state, id - kButtonIdBase);
                return TRUE;
            }
            if (id == IDCANCEL) {  // Esc: only a dialog with an escape button closes
                const int escape = escapeResultOf(state->request->buttons);
                if (escape != mrNone) finish(dialog, *state, escape);
                return TRUE;
            }
            return FALSE;
        }
        case WM_CLOSE:
            finish(dialog, *state, escapeResultOf(state->request->buttons));
            return TRUE;
        default:
            return FALSE;
    }
}

// The class the dialog's template names, a dialog class of the program's own so that the
// dialog can be told from the system's.
bool registerDialogClass() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kMessageDialogClass, &existing)) return true;
    WNDCLASSEXW system{};
    system.cbSize = sizeof system;
    if (!GetClassInfoExW(nullptr, L"#32770", &system)) return false;
    system.hInstance = GetModuleHandleW(nullptr);
    system.lpszClassName = kMessageDialogClass;
    system.lpfnWndProc = DefDlgProcW;
    system.cbWndExtra = DLGWINDOWEXTRA;
    return RegisterClassExW(&system) != 0;
}

void appendText(std::vector<WORD> &words, const std::wstring &text) {
    for (wchar_t c : text) words.push_back(static_cast<WORD>(c));
    words.push_back(0);
}

// An empty dialog template of the program's class with the title and the message font;
// the controls are made when it starts, sized to the text.
std::vector<WORD> dialogTemplate(const std::wstring &title) {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto *head = reinterpret_cast<DLGTEMPLATE *>(words.data());
    head->style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    head->cdit = 0;
    head->cx = 100;
    head->cy = 50;
    words.push_back(0);  // no menu
    appendText(words, kMessageDialogClass);
    appendText(words, title);
    words.push_back(9);  // font size in points
    appendText(words, L"MS Shell Dlg 2");
    return words;
}

std::string titleOf(const MessageDialogRequest &request) {
    if (!request.title.empty()) return request.title;
    if (request.captions == Captions::Portuguese && request.type != MessageType::Custom) {
        return dialogTitleUtf8(request.type);
    }
    return programName();
}

}  // namespace

std::string programName() {
    wchar_t path[MAX_PATH]{};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, n);
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return narrow(name.c_str());
}

MessageDialogAnswer runMessageDialog(HWND parent, const MessageDialogRequest &request) {
    DialogState state{&request, {}, nullptr};
    if (!registerDialogClass()) return state.answer;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    state.font = CreateFontIndirectW(&metrics.lfMessageFont);
    const std::vector<WORD> layout = dialogTemplate(widen(titleOf(request)));
    // DWORD alignment, which a vector of WORDs from the heap has.
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE *>(layout.data()), parent,
                            procedure, reinterpret_cast<LPARAM>(&state));
    DeleteObject(state.font);
    return state.answer;
}

int messageDialog(HWND parent, const std::string &title, const std::string &text, MessageType type, ButtonSet buttons,
                  int defaultResult) {
    MessageDialogRequest request;
    request.title = title;
    request.text = text;
    request.type = type;
    request.buttons = buttons;
    request.defaultResult = defaultResult;
    return runMessageDialog(parent, request).result;
}

void showMessage(HWND parent, const std::string &text) {
    messageDialog(parent, programName(), text, MessageType::Custom, Ok, mrOk);
}

}  // namespace desktop::win32
