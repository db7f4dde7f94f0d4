#pragma once
#include <file/AtomicFile.h>
#include <pool/PoolLayout.h>
