#include "merge/copyCatalogueRow.h"

namespace cobranth {

PoolRow copyCatalogueRow(const PoolCatalogue& catalogue, std::size_t row) {
    // The window always passes a row that exists; an empty row keeps a wrong
    // index from throwing out of an event handler.
    if (row < 1 || row > catalogue.rowCount()) return PoolRow{};
    return catalogue.row(row);
}

}  // namespace cobranth
