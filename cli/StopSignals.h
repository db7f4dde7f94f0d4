#pragma once
// How the program ends when it is told to stop (Ctrl+C, a terminal or console
// window closing, kill), and why a broken output or a file size limit is a
// reported failure rather than a kill.
//
// The read-only commands just end, as any program does: they write nothing.
// merge and import catch the stop signals (SIGINT, SIGTERM, SIGHUP; on
// Windows Ctrl+C, Ctrl+Break and the console closing) for their run: a stop
// before the target is replaced ends the run at its next check (a pause of
// the run, each piece of the save, at the latest just before the rename),
// removes its temporary file, says "interrupted; the target is unchanged"
// and exits 1. From the rename on the run finishes and reports as usual
// (exit 0, or 3). A closing console gives the program about five seconds:
// the event waits for the run to end. SIGKILL cannot be caught.
#include <functional>

namespace cobranth::cli {

// Once, first thing in main. POSIX: SIGPIPE and SIGXFSZ are ignored, so a
// write to a closed pipe fails with EPIPE and a write past the file size
// limit with EFBIG (the save then fails, removes its temporary file and is
// reported). Windows: the console event handler is installed.
void prepareProcessSignals();

// From now on a stop signal does not end the process; stopRequested says it came.
void catchStopSignals();
bool stopRequested();

// The run is over and reported: a closing console may end the process now.
void runEnded();

}  // namespace cobranth::cli
