#include <signal.h>

#include "cli/StopSignals.h"

namespace cobranth::cli {

namespace {

volatile sig_atomic_t gStopRequested = 0;

extern "C" void onStopSignal(int) { gStopRequested = 1; }

}  // namespace

void prepareProcessSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A read or write under way goes on; the run looks at the flag at its
    // next check.
    action.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

bool stopRequested() { return gStopRequested != 0; }

void runEnded() {}

}  // namespace cobranth::cli
