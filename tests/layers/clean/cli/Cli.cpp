#include <merge/Merge.h>
#include "../codelist/Codes.h"
