#pragma once
#include <string>

#include "merge/MergeOperation.h"
#include "merge/Pause.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth {

struct SourceMembers;

// Why a run was not carried out, for the window's and the tool's messages.
enum class MergeFailure {
    None,
    TargetMissing,     // the target file does not exist (error BackupRemains: a backup remains)
    SourceMissing,     // the source file does not exist
    TargetUnreadable,  // exists but does not open as XML (see error)
    SourceUnreadable,
    TargetPoolMissing,  // the pool path names no element any more
    SourcePoolMissing,
    TargetPoolChanged,  // the element there is no longer the listed pool
    SourcePoolChanged,
    WrongFormat,    // a pool is not a state pool of the format the run uses
    TargetChanged,  // another program saved the target during the run
    SaveFailed,     // the target could not be written (see error)
    OutOfMemory,    // the run did not fit in memory; nothing was written
};

// The English phrase of each failure, the words the run's reasons use.
const char* englishPhrase(MergeFailure failure);

struct MergeReport {
    MergeFailure failure = MergeFailure::None;
    // The document error behind TargetUnreadable, SourceUnreadable,
    // TargetChanged and SaveFailed (status Ok otherwise).
    XmlError error;
    std::string reason;  // one line, English, naming the file
    // The target pool's members (a leading element is none) before and after
    // the run; the copies that are in the pool at the end, and the members it
    // had that the run deleted. Set once the operation was carried out (after
    // a failed save: what the save would have written).
    int membersBefore = 0;
    int membersAfter = 0;
    int added = 0;
    int removed = 0;
};

struct MergeOptions {
    // Once per member key read and once per member copied, on each side.
    Pause pause;
    // When given: the target file's bytes as the run read them, and the bytes
    // it wrote (both set only when the run succeeds), so that a caller can
    // undo the run exactly.
    std::string* targetBytesBefore = nullptr;
    std::string* targetBytesWritten = nullptr;
    // When given: the SHA-256 of the bytes the run wrote (set only when the
    // run succeeds), taken as they were written, without a copy of them.
    Sha256Digest* targetWrittenSha256 = nullptr;
};

// Carries out one merge of the source pool into the target pool and saves the
// target file once, atomically. Request rows carry filePath and poolPath and
// the texts the loader read (element name, id, type, caption), which must
// still describe the pool at poolPath, a state pool of `format`; the target
// row comes first. True when the run was carried out to the save; on false
// the target file is unchanged to the byte. The source is read before the
// target, and each reduced to what the run needs of it, so the two are
// never held at once; Append reads the target a first time for its keys,
// and a run whose target no longer holds those keys when it is read for the
// run fails with TargetChanged.
bool mergePools(PoolFormat format, const PoolRow& target, const PoolRow& source,
                MergeOperation operation, MergeReport* report = nullptr,
                const MergeOptions& options = {});

// The same run with a source pool already in memory (a list of codes built
// as a pool): only the target file is read and saved, as mergePools does it.
// `source` must stay open for the whole run.
bool mergeIntoTargetFile(PoolFormat format, const PoolRow& target, const XmlDocument& source,
                         const PoolRow& sourceRow, MergeOperation operation,
                         MergeReport* report = nullptr, const MergeOptions& options = {});

// The run on two documents already open (two objects, also when they were
// read from the same file): the checks on the rows, then the operation on
// `target` in memory. Nothing is read or written on disk. On false `target`
// is unchanged, except after OutOfMemory: then it must not be saved.
bool mergeDocuments(PoolFormat format, XmlDocument& target, const PoolRow& targetRow,
                    const XmlDocument& source, const PoolRow& sourceRow, MergeOperation operation,
                    MergeReport* report = nullptr, const Pause& pause = {});

// mergeDocuments in two halves, for a caller that reads the files itself and
// closes the source before it reads the target, so that the two documents
// are never held at once (see SourceMembers). First the check on the source
// row and what `operation` needs of its pool, taken into `members` (false:
// the row no longer describes the pool, or out of memory) ...
bool takeSourcePool(PoolFormat format, const XmlDocument& source, const PoolRow& sourceRow,
                    MergeOperation operation, SourceMembers& members,
                    MergeReport* report = nullptr);
// ... then, with the target read, the check on its row and the operation,
// which uses `members` up. As mergeDocuments on false.
bool mergeTakenSource(PoolFormat format, XmlDocument& target, const PoolRow& targetRow,
                      SourceMembers& members, MergeOperation operation,
                      MergeReport* report = nullptr, const Pause& pause = {});

}  // namespace cobranth
