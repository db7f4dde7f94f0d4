#include "app/Controls.h"
#include "app/win32/Dpi.h"
#include "win32/Dpi.h"
