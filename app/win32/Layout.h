#pragma once
// The window's layout: the control table's 96-DPI rectangles, scaled in one
// place, and the Win32 class and style each control is made with.
#include <windows.h>

#include <array>

#include "app/ControlTable.h"

namespace cobranth::win32 {

// A drop-down list's rectangle includes its open list; the closed field keeps
// the height the system gives it for the font.
constexpr int kComboDropHeight96 = 160;

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;

// The child window class and style of a control.
const wchar_t* controlClass(ControlKind kind);
DWORD controlStyle(const ControlSpec& spec);

// The command id a control is made with (and GetDlgItem finds it by).
inline int controlCommandId(ControlId id) { return 100 + static_cast<int>(id); }
// The control a command id names; false for an id that is no control's.
bool controlOfCommandId(int commandId, ControlId& id);

using ChildWindows = std::array<HWND, kControlCount>;

// Places every child at `dpi` and resizes `window` to its outer size there.
// With `centre`, the window is centred on the primary monitor's work area;
// otherwise it keeps its top-left corner.
void layoutWindow(HWND window, const ChildWindows& children, UINT dpi, bool centre);

}  // namespace cobranth::win32
