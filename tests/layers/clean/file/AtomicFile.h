#pragma once
#include <text/Utf.h>
