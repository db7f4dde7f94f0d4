#pragma once
#include <string>

#include "merge/MergeOperation.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"

namespace cobranth {

// Why a run was not carried out, for the command-line tool and tests.
enum class MergeFailure {
    None,
    TargetMissing,
    SourceMissing,
    TargetUnreadable,  // exists but does not open as XML
    SourceUnreadable,
    TargetPoolMissing,  // the pool path names no element any more
    SourcePoolMissing,
    SaveFailed,
};

struct MergeReport {
    MergeFailure failure = MergeFailure::None;
    std::string reason;  // one line, English, naming the file
};

// Carries out one merge of the source pool into the target pool and saves the
// target file once, atomically. Request rows carry filePath and poolPath; the
// target row comes first. True when the run was carried out to the save; on
// false the target file is unchanged to the byte.
bool mergePools(PoolFormat format, const PoolRow& target, const PoolRow& source,
                MergeOperation operation, MergeReport* report = nullptr);

}  // namespace cobranth
