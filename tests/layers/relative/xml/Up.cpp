#include "../merge/Down.h"
