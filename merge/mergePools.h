#pragma once
// The one run of a merge, for the window and the command-line tool alike:
// every merge, every import of a list of codes and every dry run goes
// through mergePools and comes back as one MergeOutcome, so the two never
// count or check a second way.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codelist/CodeList.h"
#include "codelist/StockCode.h"
#include "file/AtomicFile.h"
#include "file/Sha256.h"
#include "merge/MergeOperation.h"
#include "merge/Pause.h"
#include "merge/PoolChange.h"
#include "merge/TransferredPool.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "xml/XmlDocument.h"

namespace cobranth {

// Why a run was not carried out, for the window's and the tool's messages.
enum class MergeFailure {
    None,
    TargetMissing,     // the target file does not exist (error BackupRemains: a backup remains)
    SourceMissing,     // the source file (pool file or list) does not exist
    TargetUnreadable,  // exists but does not open as XML (see error)
    SourceUnreadable,  // a pool file: see error; a list: see listError
    TargetPoolMissing,  // the pool path names no element any more
    SourcePoolMissing,
    TargetPoolChanged,  // the element there is no longer the listed pool
    SourcePoolChanged,
    WrongFormat,       // a pool is not a state pool of the format its side is read as
    RowBeyondPools,    // a pool asked for by its row: the file has fewer (see rowCount)
    ListHasNoCodes,    // Overwrite or Intersection from a list with no code to import
    NothingTransferable,  // ... from a pool of the other format none of whose members can go
    TargetNotABlock,   // a block target that is no 通达信 block (UTF-16)
    TargetChanged,     // another program saved the target during the run
    SaveFailed,        // the target could not be written, or a dry run found it would not be
    OutOfMemory,       // the run did not fit in memory; nothing was written
    Stopped,           // MergeOptions::stop asked for it at a pause; nothing was written
};

// The English phrase of each failure, the words the run's reasons use.
const char* englishPhrase(MergeFailure failure);

// Which file a failure is about (the outcome says it for every failure;
// WrongFormat and RowBeyondPools may be either).
enum class MergeSide { None, Target, Source };
MergeSide sideOf(MergeFailure failure);

// A pool as one side lists it. The two sides may be read as different
// formats: the source's members are then made members of the target's
// format (transferMember), those that cannot be are left out, and a stock is
// the same on both sides by market and code, a label's letters in any case.
struct ListedPool {
    PoolFormat format = PoolFormat::TdxStatePool;  // what the side's file is read as
    // filePath is the file; the other texts are the pool as the side listed
    // it, which the file must still hold at poolPath.
    PoolRow row;
    // When not 0: the pool is row N (from 1) of the file's state pools as the
    // run reads them, and `row`'s texts are not looked at (the tool names
    // pools so).
    std::size_t rowNumber = 0;
};

// A list of codes as the source (a 自选股 block, a .txt or .csv of codes).
struct CodeListSource {
    std::filesystem::path file;
    std::optional<Exchange> bareCodeMarket;  // the market of six digits alone
};

struct MergeRequest {
    ListedPool target;
    // The source pool; not looked at when `codeList` is given.
    ListedPool source;
    std::optional<CodeListSource> codeList;
    MergeOperation operation = MergeOperation::Overwrite;
    // The target is a 通达信 自选股 block (.blk) and not a pool file: its code
    // lines are edited as bytes (editBlock), every other line kept; only
    // target.row.filePath is looked at. The source's members that a block
    // line cannot name are left out and named in the outcome.
    bool blockTarget = false;
    // Everything up to the save, and every check the save makes before it
    // writes; nothing is written.
    bool dryRun = false;
};

struct MergeOutcome {
    MergeFailure failure = MergeFailure::None;
    MergeSide side = MergeSide::None;  // the file the failure is about
    // The document error behind TargetUnreadable, SourceUnreadable (a pool
    // file), TargetChanged and SaveFailed; TargetMissing with BackupRemains.
    XmlError error;
    // SourceUnreadable of a list of codes.
    FileError listError;
    std::string reason;      // one line, English, naming the file
    std::size_t rowCount = 0;  // RowBeyondPools: the state pools the file has

    // The list of codes as this run read it (a list source only).
    std::size_t listCodes = 0;
    std::vector<SkippedLine> skippedLines;
    // A source pool of the other format: its members that cannot go.
    std::vector<LeftOutMember> leftOut;

    // Set once the operation was carried out, also in a dry run.
    PoolCounts before;
    PoolCounts after;
    int added = 0;    // distinct stocks in the pool after that were not in it before
    int removed = 0;  // distinct stocks in it before that are not in it after
    bool saved = false;
    // A save that replaced the target but could not flush its folder: the
    // change may not outlive a power cut.
    SaveWarning warning;

    // With MergeOptions::keepForUndo, on a save: the target's bytes as the
    // run read them, and the SHA-256 of the bytes it wrote.
    std::string bytesBefore;
    Sha256Digest writtenSha256{};

    bool carriedOut() const { return failure == MergeFailure::None; }
};

struct MergeOptions {
    // Once per member key read and once per member copied, on each side.
    Pause pause;
    // Told how far the run is, at every pause.
    WorkProgress* progress = nullptr;
    // The window keeps what an undo needs (see MergeOutcome).
    bool keepForUndo = false;
    // Reads one pool file (XmlDocument::open when empty); the tool counts on
    // every file being read through it.
    std::function<bool(XmlDocument& document, const std::filesystem::path& file)> open;
    // Asked at every pause, before the save and by the save itself until
    // its rename: true ends the run there, nothing written (Stopped: a
    // preview that a command ends, a tool told to stop). Empty: never.
    std::function<bool()> stop;
};

// Carries out `request`: the checks before anything is touched, the source
// read (a pool file, or a list of codes built as a pool) and reduced to what
// the operation needs, the target read, the operation in memory and one
// atomic save of the target, never over a save another program made since
// the run read it. On any failure the target file is unchanged to the byte.
// Failures are reported in one order whatever the reads' order: the target's
// file before the source's, then the target's pool before the source's.
MergeOutcome mergePools(const MergeRequest& request, const MergeOptions& options = {});

}  // namespace cobranth
