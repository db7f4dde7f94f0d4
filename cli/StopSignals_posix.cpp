#include <signal.h>

#include "cli/StopSignals.h"

namespace cobranth::cli {

namespace {

// What users and scripts send to stop a program. The process has one
// thread, so the process mask is the only one.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t stop;
        sigemptyset(&stop);
        for (int s : kStopSignals) sigaddset(&stop, s);
        sigprocmask(SIG_BLOCK, &stop, &previous_);
    }
    // A signal that came meanwhile is delivered here, before sigprocmask
    // returns, with the disposition it has: by default, the process ends.
    ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

void prepareProcessSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

bool runWithStopSignalsHeld(const std::function<bool()>& step) {
    StopSignalsHeld held;
    return step();
}

}  // namespace cobranth::cli
