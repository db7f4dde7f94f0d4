#pragma once
#include "app/Controls.h"
#include "text/Utf.h"
