#pragma once
// What the message loop knows of the main window: its class name and the
// commands its keys send. Kept apart so the loop needs nothing of the window
// itself, and the window can use the loop's pause.
#include <windows.h>

namespace cobranth::win32 {

// The window class every main window is registered under.
inline constexpr wchar_t kMainWindowClass[] = L"CobranthMainWindow";

// The WM_COMMAND ids of Ctrl+Z, Ctrl+Y and Ctrl+O (sent as an accelerator's:
// code 1, no control).
inline constexpr WORD kUndoCommand = 40001;
inline constexpr WORD kRedoCommand = 40002;
inline constexpr WORD kOpenCommand = 40003;

}  // namespace cobranth::win32
