#include "../pool/PoolLayout.h"
#include "Down.h"
#include "./Down.h"
