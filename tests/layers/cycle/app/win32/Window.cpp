#include "app/win32/Window.h"
#include "app/win32/Dpi.h"
