#include "../../codelist/Codes.h"
#include "../../text/Utf.h"
