#include "text/Utf.h"
#include "text/detail/Surrogates.h"
