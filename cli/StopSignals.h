#pragma once
// How the program ends when it is told to stop (Ctrl+C, a terminal or console
// window closing, kill) without leaving half a save behind, and why a broken
// output or a file size limit is a reported failure rather than a kill.
//
// A stop during a long run: while the tool reads, parses and merges in
// memory, and after its save, a stop signal acts at once, as it would on any
// program: nothing is on disk yet, or the save is complete. During the save
// (the temporary file beside the target written, flushed and renamed into
// place) the stop waits until the save has ended, whichever way: the target
// then holds exactly its old bytes or exactly the new ones and no temporary
// file is left. Then the stop acts, and the process ends as one killed by
// that signal (on Windows: with STATUS_CONTROL_C_EXIT), so a script sees the
// interruption. A save of a large file takes up to a second or two; that is
// how long a stop can wait. SIGKILL, and the end of the few seconds Windows
// gives a closing console, cannot be held back.
#include <functional>

namespace cobranth::cli {

// Once, first thing in main. POSIX: SIGPIPE and SIGXFSZ are ignored, so a
// write to a closed pipe fails with EPIPE and a write past the file size
// limit with EFBIG (the save then fails, removes its temporary file and is
// reported). Windows: the console event handler is installed.
void prepareProcessSignals();

// Runs `step` with the stop signals held back (see above); its result.
bool runWithStopSignalsHeld(const std::function<bool()>& step);

}  // namespace cobranth::cli
