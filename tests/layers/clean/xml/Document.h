#pragma once
#include "file/AtomicFile.h"
