#include <windows.h>

#include "cli/StopSignals.h"

namespace cobranth::cli {

namespace {

// Held by the save while it runs, and by the console handler from the first
// console event on, for good: a save under way is waited for, and no save
// starts after a stop.
CRITICAL_SECTION gSaving;
volatile LONG gStopAsked = 0;

// Runs on a thread of its own for each console event (Ctrl+C, Ctrl+Break,
// the window closing, logoff, shutdown).
BOOL WINAPI onConsoleEvent(DWORD) {
    InterlockedExchange(&gStopAsked, 1);
    EnterCriticalSection(&gSaving);
    // Not handled: the default handler ends the process as interrupted.
    return FALSE;
}

}  // namespace

void prepareProcessSignals() {
    InitializeCriticalSection(&gSaving);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool runWithStopSignalsHeld(const std::function<bool()>& step) {
    EnterCriticalSection(&gSaving);
    const bool done = step();
    LeaveCriticalSection(&gSaving);
    // The handler is about to end the process; do not carry on in the meantime.
    if (InterlockedCompareExchange(&gStopAsked, 0, 0) != 0) ExitProcess(STATUS_CONTROL_C_EXIT);
    return done;
}

}  // namespace cobranth::cli
