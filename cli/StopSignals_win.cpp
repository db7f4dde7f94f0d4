#include <windows.h>

#include "cli/StopSignals.h"

namespace cobranth::cli {

namespace {

// Held by a save while it runs. The console handler only waits for it to be
// free: it never keeps it, so nothing can wait on the handler in turn.
CRITICAL_SECTION gSaving;
volatile LONG gStopAsked = 0;

[[noreturn]] void endAsInterrupted() { ExitProcess(STATUS_CONTROL_C_EXIT); }

// Runs on a thread of its own for each console event (Ctrl+C, Ctrl+Break,
// the window closing, logoff, shutdown): a save under way ends first, then
// the process ends as interrupted, also where the default handler would
// ignore the event (a process started with Ctrl+C disabled).
BOOL WINAPI onConsoleEvent(DWORD) {
    InterlockedExchange(&gStopAsked, 1);
    EnterCriticalSection(&gSaving);
    LeaveCriticalSection(&gSaving);
    endAsInterrupted();
}

bool stopAsked() { return InterlockedCompareExchange(&gStopAsked, 0, 0) != 0; }

}  // namespace

void prepareProcessSignals() {
    InitializeCriticalSection(&gSaving);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool runWithStopSignalsHeld(const std::function<bool()>& step) {
    // No save starts after a stop.
    if (stopAsked()) endAsInterrupted();
    EnterCriticalSection(&gSaving);
    if (stopAsked()) {
        LeaveCriticalSection(&gSaving);
        endAsInterrupted();
    }
    const bool done = step();
    LeaveCriticalSection(&gSaving);
    // The handler is about to end the process; do not carry on in the meantime.
    if (stopAsked()) endAsInterrupted();
    return done;
}

}  // namespace cobranth::cli
