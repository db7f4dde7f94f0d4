#pragma once
// The message loop, the Esc key and the pauses of long work.
#include <windows.h>

namespace cobranth::win32 {

// Esc pressed in a main window or any of its controls: asks that window to
// close (WM_CLOSE, as its close button does) and returns true. An open
// drop-down keeps its Esc, which just closes the drop-down.
bool handleEscape(const MSG& msg);

// Tab or Shift+Tab in a main window: moves the focus to the next or previous
// control that is a tab stop, as in a dialog, and returns true.
bool handleTab(const MSG& msg);

// Runs until WM_QUIT; returns its exit code.
int runMessageLoop();

// Dispatches every pending message. A WM_QUIT found is posted again for the
// loop that owns it, and false is returned.
bool pumpPendingMessages();

// The pause hook: pumps at most once every few milliseconds, so a load or a
// merge over many members is not slowed down by the pauses themselves.
void pauseForPendingEvents();

// Installs pauseForPendingEvents as the core's event pump.
void installEventPump();

}  // namespace cobranth::win32
