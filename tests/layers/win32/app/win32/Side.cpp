#include "app/win32/Dpi.h"
#include "cli/Cli.h"
