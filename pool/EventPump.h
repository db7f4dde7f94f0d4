#pragma once
// The pauses of long loops: one registered hook that lets pending window events
// run. The window installs a message pump; the command-line tool and tests
// leave it empty (or count calls through it).

namespace cobranth {

using EventPump = void (*)();

// Installs the hook (nullptr removes it) and returns the previous one.
EventPump setEventPump(EventPump pump);

// One pause: calls the hook if one is installed.
void letPendingEventsRun();

}  // namespace cobranth
