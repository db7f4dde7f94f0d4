#pragma once
// What a run did to the target pool, by stock: the stocks whose key was not
// in the pool before, and the stocks of the pool before whose key is no
// longer in it. An overwrite with the same stocks changes none.
#include <string>

#include "merge/MergeOperation.h"
#include "merge/mergePools.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"

namespace cobranth {

struct PoolChange {
    int added = 0;
    int removed = 0;
};

// From the run's report, which counts by key for every operation but an
// overwrite (it clears, then copies): that one is counted from the target's
// bytes before the run and the source pool, whose members the pool now holds.
// The run's output itself is not needed (a save may stream it).
PoolChange poolChange(PoolFormat format, const MergeReport& report, MergeOperation operation,
                      const std::string& targetBytesBefore, const PoolRow& targetRow,
                      const PoolRow& sourceRow);

// The same counted from the pool in what the run wrote, for a source that has
// no pool to read back (a list of codes).
PoolChange poolChangeFromOutput(PoolFormat format, const MergeReport& report,
                                MergeOperation operation, const std::string& targetBytesBefore,
                                const std::string& targetBytesAfter, const std::string& poolPath);

}  // namespace cobranth
