#include "app/win32/Window.h"
#include "../Controls.h"
#include "resource.h"
