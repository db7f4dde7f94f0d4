#pragma once
// The request row of one side: a separate copy of a catalogue row, which the
// caller fills with the file path before handing it to mergePools.
#include <cstddef>

#include "pool/PoolCatalogue.h"

namespace cobranth {

// A copy of row `row` (1 <= row <= rowCount()) of the catalogue; later changes
// to the copy do not reach the catalogue. Out of range gives an empty row.
PoolRow copyCatalogueRow(const PoolCatalogue& catalogue, std::size_t row);

}  // namespace cobranth
