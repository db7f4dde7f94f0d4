#pragma once
#include "merge/mergePools.h"
#include "text/Utf.h"
