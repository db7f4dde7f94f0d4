#include "app/win32/Loop.h"

#include "app/win32/Window.h"
