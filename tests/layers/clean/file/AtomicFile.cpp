#include "AtomicFile.h"
#include "../text/Utf.h"
