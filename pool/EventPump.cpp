/*
 * Holds one program-wide hook; while none is installed, a pause does nothing.
 */
#include "pool/EventPump.h"

namespace cobranth {

namespace {
EventPump g_pump = nullptr;
}

EventPump setEventPump(EventPump pump) {
    EventPump previous = g_pump;
    g_pump = pump;
    return previous;
}

void letPendingEventsRun() {
    if (g_pump) g_pump();
}

}  // namespace cobranth
