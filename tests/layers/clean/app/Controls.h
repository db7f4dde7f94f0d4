#pragma once
#include "merge/Merge.h"
