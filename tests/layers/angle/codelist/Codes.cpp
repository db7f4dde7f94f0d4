#include <string>
#  include <merge/mergePools.h>
