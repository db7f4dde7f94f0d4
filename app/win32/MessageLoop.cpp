#include "app/win32/MessageLoop.h"

#include <chrono>
#include <cwchar>

#include "app/win32/WindowClass.h"

namespace cobranth::win32 {

namespace {

constexpr auto kPauseInterval = std::chrono::milliseconds(5);

bool hasClass(HWND hwnd, const wchar_t* name) {
    wchar_t buffer[64] = {};
    return hwnd && GetClassNameW(hwnd, buffer, 64) > 0 && _wcsicmp(buffer, name) == 0;
}

bool isOpenDropDown(HWND hwnd) {
    // The focus is on the combo itself (drop-down list) or on its edit field.
    for (HWND h = hwnd; h; h = GetParent(h)) {
        if (hasClass(h, L"COMBOBOX")) return SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0) != 0;
        if (hasClass(h, kMainWindowClass)) break;
    }
    return false;
}

// The main window `msg` is for, or null.
HWND mainWindowOf(const MSG& msg) {
    if (!msg.hwnd) return nullptr;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    return hasClass(root, kMainWindowClass) ? root : nullptr;
}

bool isPushButton(HWND hwnd) {
    if (!hasClass(hwnd, L"BUTTON")) return false;
    LONG_PTR type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool keyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void dispatch(MSG& msg) {
    if (handleEscape(msg) || handleTab(msg) || handleEnter(msg) || handleUndoKey(msg) ||
        handleOpenKey(msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

bool handleEscape(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE) return false;
    HWND root = mainWindowOf(msg);
    if (!root || isOpenDropDown(msg.hwnd)) return false;
    SendMessageW(root, WM_CLOSE, 0, 0);
    return true;
}

bool handleTab(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
    HWND root = mainWindowOf(msg);
    if (!root || isOpenDropDown(msg.hwnd)) return false;
    // The dialog manager would also take the arrow keys; only Tab is wanted,
    // so the next tab stop is found by hand.
    bool back = keyHeld(VK_SHIFT);
    HWND from = GetFocus();
    // The window itself holds the focus when no control does (at start, or
    // while a busy button is disabled): Tab starts from the first control.
    if (!from || from == root || GetAncestor(from, GA_ROOT) != root) from = nullptr;
    HWND next = GetNextDlgTabItem(root, from, back ? TRUE : FALSE);
    if (next) SetFocus(next);
    return true;
}

bool handleEnter(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
    if (!mainWindowOf(msg) || !isPushButton(msg.hwnd)) return false;
    // Bit 30: the key was already down, a repeat of a held key.
    bool repeat = (msg.lParam & (1L << 30)) != 0;
    if (!repeat && IsWindowEnabled(msg.hwnd)) SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
    return true;
}

bool handleUndoKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || (msg.wParam != 'Z' && msg.wParam != 'Y')) return false;
    if (!keyHeld(VK_CONTROL) || keyHeld(VK_MENU)) return false;
    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo.
    const bool shift = keyHeld(VK_SHIFT);
    if (msg.wParam == 'Y' && shift) return false;
    const bool redo = msg.wParam == 'Y' || shift;
    HWND root = mainWindowOf(msg);
    if (!root || isOpenDropDown(msg.hwnd)) return false;
    WORD command = redo ? kRedoCommand : kUndoCommand;
    SendMessageW(root, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return true;
}

bool handleOpenKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != 'O') return false;
    if (!keyHeld(VK_CONTROL) || keyHeld(VK_MENU) || keyHeld(VK_SHIFT)) return false;
    HWND root = mainWindowOf(msg);
    if (!root || isOpenDropDown(msg.hwnd)) return false;
    SendMessageW(root, WM_COMMAND, MAKEWPARAM(kOpenCommand, 1), 0);
    return true;
}

int runMessageLoop() {
    MSG msg{};
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got == -1) return 1;
        dispatch(msg);
    }
}

bool pumpPendingMessages() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        dispatch(msg);
    }
    return true;
}

void PendingEventsPause::operator()() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point now = Clock::now();
    if (last_ != Clock::time_point{} && now - last_ < kPauseInterval) return;
    pumpPendingMessages();
    // Measured after the pump: time spent in nested handlers is not work time.
    last_ = Clock::now();
}

}  // namespace cobranth::win32
