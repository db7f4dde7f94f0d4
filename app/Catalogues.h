#pragma once
#include "pool/PoolCatalogue.h"

namespace cobranth {

// The program-wide tables, one per side, alive for the whole run.
struct Catalogues {
    PoolCatalogue source;
    PoolCatalogue target;
};

}  // namespace cobranth
