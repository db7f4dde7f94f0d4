#pragma once
#include "app/win32/Loop.h"
#include "app/win32/Dpi.h"
