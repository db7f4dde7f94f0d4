#include "app/win32/Dpi.h"
