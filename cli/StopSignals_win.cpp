#include <windows.h>

#include "cli/StopSignals.h"

namespace cobranth::cli {

namespace {

volatile LONG gCatching = 0;
volatile LONG gStopAsked = 0;
// Set when the run is over: a closing console's event waits for it.
HANDLE gRunEnded = nullptr;

// Runs on a thread of its own for each console event. Before merge or
// import catch them, the process ends as interrupted, as by default; then a
// stop is only asked for, and an event after which the system ends the
// process anyway (the console closing, logoff, shutdown) waits for the run.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (InterlockedCompareExchange(&gCatching, 0, 0) == 0) ExitProcess(STATUS_CONTROL_C_EXIT);
    InterlockedExchange(&gStopAsked, 1);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // The system gives a closing console about five seconds.
    WaitForSingleObject(gRunEnded, 4500);
    return TRUE;
}

}  // namespace

void prepareProcessSignals() {
    gRunEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void catchStopSignals() { InterlockedExchange(&gCatching, 1); }

bool stopRequested() { return InterlockedCompareExchange(&gStopAsked, 0, 0) != 0; }

void runEnded() {
    if (gRunEnded) SetEvent(gRunEnded);
}

}  // namespace cobranth::cli
