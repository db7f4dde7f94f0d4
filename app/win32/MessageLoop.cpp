#include "app/win32/MessageLoop.h"

#include <chrono>
#include <cwchar>

#include "app/win32/MainWindowWin32.h"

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
        if (hasClass(h, MainWindow::className())) break;
    }
    return false;
}

void dispatch(MSG& msg) {
    if (handleEscape(msg) || handleTab(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

bool handleEscape(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE || !msg.hwnd) return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (!hasClass(root, MainWindow::className())) return false;
    if (isOpenDropDown(msg.hwnd)) return false;
    SendMessageW(root, WM_CLOSE, 0, 0);
    return true;
}

bool handleTab(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || !msg.hwnd) return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (!hasClass(root, MainWindow::className()) || isOpenDropDown(msg.hwnd)) return false;
    // The dialog manager would also take Enter and the arrow keys; only Tab is
    // wanted, so the next tab stop is found by hand.
    bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    HWND from = GetFocus();
    if (!from || GetAncestor(from, GA_ROOT) != root) from = nullptr;
    HWND next = GetNextDlgTabItem(root, from, back ? TRUE : FALSE);
    if (next) SetFocus(next);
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
