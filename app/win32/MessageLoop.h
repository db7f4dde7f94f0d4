#pragma once
// The message loop, the window's keys (Esc, Tab, Enter, Ctrl+Z, Ctrl+Y,
// Ctrl+O) and the pauses of long work.
#include <windows.h>

#include <chrono>

namespace cobranth::win32 {

// Esc pressed in a main window or any of its controls: asks that window to
// close (WM_CLOSE, as its close button does) and returns true. An open
// drop-down keeps its Esc, which just closes the drop-down.
bool handleEscape(const MSG& msg);

// Tab or Shift+Tab in a main window: moves the focus to the next or previous
// control that is a tab stop, as in a dialog, and returns true.
bool handleTab(const MSG& msg);

// Enter on a focused, enabled push button of a main window: presses it, as
// space does, and returns true. A held key presses it once.
bool handleEnter(const MSG& msg);

// Ctrl+Z in a main window or any of its controls: sends the window its undo
// command (kUndoCommand, WindowClass.h) and returns true; Ctrl+Y and
// Ctrl+Shift+Z its redo command (kRedoCommand).
bool handleUndoKey(const MSG& msg);

// Ctrl+O in a main window or any of its controls: sends the window its open
// command (kOpenCommand) and returns true.
bool handleOpenKey(const MSG& msg);

// Runs until WM_QUIT; returns its exit code.
int runMessageLoop();

// Dispatches every pending message. A WM_QUIT found is posted again for the
// loop that owns it, and false is returned.
bool pumpPendingMessages();

// The pause the window hands to its loads and merges: pumps at most once every
// few milliseconds, so work over many members is not slowed down by the
// pauses themselves.
class PendingEventsPause {
public:
    void operator()();

private:
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace cobranth::win32
