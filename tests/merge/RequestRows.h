#pragma once
// Request rows as the window and the command-line tool make them: the
// loader's row of the pool, with the file's path filled in.
#include <filesystem>
#include <string>

#include "merge/mergePools.h"
#include "pool/PoolCatalogue.h"
#include "pool/loadPoolCatalogue.h"
#include "support/PoolFiles.h"

namespace cobranth::testing {

// The row the loader lists for the pool at `poolPath` of `file`. Where it
// lists none (a file that does not open or is missing, a path of no state
// pool) the row holds the two paths only, as a row would that the file no
// longer matches.
inline PoolRow requestRow(const std::filesystem::path& file, PoolFormat format,
                          const std::string& poolPath) {
    PoolCatalogue catalogue;
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(file, filler, format);
    PoolRow row;
    for (std::size_t k = 1; k <= catalogue.rowCount(); ++k) {
        if (catalogue.row(k).poolPath == poolPath) row = catalogue.row(k);
    }
    row.filePath = file;
    row.poolPath = poolPath;
    return row;
}

// Pool k of a layoutFile (support/PoolFiles.h).
inline PoolRow requestRow(const std::filesystem::path& file, PoolFormat format, int pool = 1) {
    return requestRow(file, format, poolPath(format, pool));
}

// The run as the window asks for it: one listed pool of each file, read with
// one format. True when it was carried out; `outcome` says the rest.
inline bool mergeRows(PoolFormat format, const PoolRow& target, const PoolRow& source,
                      MergeOperation operation, MergeOutcome* outcome = nullptr,
                      const MergeOptions& options = {}) {
    MergeRequest request;
    request.target.format = format;
    request.target.row = target;
    request.source.format = format;
    request.source.row = source;
    request.operation = operation;
    MergeOutcome result = mergePools(request, options);
    const bool done = result.carriedOut();
    if (outcome) *outcome = std::move(result);
    return done;
}

}  // namespace cobranth::testing

namespace cobranth {
using testing::mergeRows;
}  // namespace cobranth
