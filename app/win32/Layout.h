#pragma once
// The window's layout in 96-DPI units: one table, scaled in one place.
#include <windows.h>

#include <cstddef>

namespace cobranth::win32 {

// One entry per child control, in creation (and tab) order.
enum class Ctl : int {
    标签3,
    按钮3,
    按钮2,
    选择框2,
    标签1,
    组合框1,
    标签7,
    组合框操作,
    按钮1,
    合并点击1,
    合并点击3,
    合并点击2,
    列表框来源,
    列表框目标,
    按钮4,
    选择框1,
    标签4,
    标签5,
    标签10,
    标签11,
    标签2,
    Count
};
constexpr std::size_t kControlCount = static_cast<std::size_t>(Ctl::Count);

enum class Kind { Label, Button, CheckBox, Combo, List };

struct ControlLayout {
    Ctl id;
    Kind kind;
    const wchar_t* name;  // the control's name, for tests and messages
    const wchar_t* text;  // text at start
    int left96, top96, width96, height96;
};

const ControlLayout& controlLayout(Ctl id);

// Window metrics in 96-DPI units.
constexpr int kWindowWidth96 = 608;
constexpr int kWindowHeight96 = 545;
// A drop-down list's rectangle includes its open list; the closed field keeps
// the height the system gives it for the font.
constexpr int kComboDropHeight96 = 160;

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;

// The child window class, style and command id of a control.
const wchar_t* controlClass(Kind kind);
DWORD controlStyle(Kind kind);
inline int controlCommandId(Ctl id) { return 100 + static_cast<int>(id); }

// Places every child at `dpi` and resizes `window` to its outer size there.
// With `centre`, the window is centred on the primary monitor's work area;
// otherwise it keeps its top-left corner.
void layoutWindow(HWND window, const HWND (&children)[kControlCount], UINT dpi, bool centre);

}  // namespace cobranth::win32
