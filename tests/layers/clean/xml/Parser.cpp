#include "./Parser.h"
#include "file/AtomicFile.h"
