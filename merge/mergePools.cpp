#include "merge/mergePools.h"

#include <filesystem>
#include <new>
#include <string>
#include <utility>

#include "codelist/CodeListPool.h"
#include "file/SiblingFiles.h"
#include "file/existsEntry.h"
#include "merge/MemberKey.h"
#include "merge/PoolChange.h"
#include "merge/SourceMembers.h"
#include "merge/BlockTarget.h"
#include "merge/appendMembers.h"
#include "merge/copyCatalogueRow.h"
#include "merge/intersectOrSubtract.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "pool/loadPoolCatalogue.h"
#include "xml/XmlCopies.h"

namespace cobranth {

const char* englishPhrase(MergeFailure failure) {
    switch (failure) {
        case MergeFailure::None:
            return "no failure";
        case MergeFailure::TargetMissing:
        case MergeFailure::SourceMissing:
            return "not found";
        case MergeFailure::TargetUnreadable:
        case MergeFailure::SourceUnreadable:
            return "cannot be read as XML";
        case MergeFailure::TargetPoolMissing:
        case MergeFailure::SourcePoolMissing:
            return "is no longer in the file";
        case MergeFailure::TargetPoolChanged:
        case MergeFailure::SourcePoolChanged:
            return "is no longer the listed pool (the file changed since it was listed)";
        case MergeFailure::WrongFormat:
            return "is not a state pool of the format the run uses";
        case MergeFailure::RowBeyondPools:
            return "is beyond the file's state pools";
        case MergeFailure::ListHasNoCodes:
            return "holds no code to import; the target is not changed";
        case MergeFailure::NothingTransferable:
            return "holds no member that can go into the target's format; the target is not "
                   "changed";
        case MergeFailure::TargetNotABlock:
            return "is not a block file of the trading program (it is UTF-16)";
        case MergeFailure::TargetChanged:
            return englishPhrase(FileFailure::Changed);
        case MergeFailure::SaveFailed:
            return "cannot be saved";
        case MergeFailure::OutOfMemory:
            return "the run did not fit in memory";
        case MergeFailure::Stopped:
            return "the run was stopped";
    }
    return "failure";
}

MergeSide sideOf(MergeFailure failure) {
    switch (failure) {
        case MergeFailure::TargetMissing:
        case MergeFailure::TargetUnreadable:
        case MergeFailure::TargetPoolMissing:
        case MergeFailure::TargetPoolChanged:
        case MergeFailure::TargetChanged:
        case MergeFailure::SaveFailed:
        case MergeFailure::TargetNotABlock:
            return MergeSide::Target;
        case MergeFailure::SourceMissing:
        case MergeFailure::SourceUnreadable:
        case MergeFailure::SourcePoolMissing:
        case MergeFailure::SourcePoolChanged:
        case MergeFailure::ListHasNoCodes:
        case MergeFailure::NothingTransferable:
            return MergeSide::Source;
        default:
            return MergeSide::None;
    }
}

namespace {

// Thrown by the run's pause when the caller asks to stop, caught by
// mergePools: the loops it unwinds changed only documents in memory.
struct StopRun {};

std::string printable(const std::filesystem::path& path) {
    // A path that does not convert must not turn a report into an exception.
    try {
        return path.u8string();
    } catch (...) {
        return "(unprintable path)";
    }
}

struct Side {
    MergeSide side;
    const char* name;
    MergeFailure missing;
    MergeFailure changed;
};
constexpr Side kTargetSide{MergeSide::Target, "target", MergeFailure::TargetPoolMissing,
                           MergeFailure::TargetPoolChanged};
constexpr Side kSourceSide{MergeSide::Source, "source", MergeFailure::SourcePoolMissing,
                           MergeFailure::SourcePoolChanged};

// A failure kept aside while the run reads on, so that failures come out in
// one order whatever the order of the reads.
struct Held {
    bool failed = false;
    MergeOutcome outcome;
};

class Run {
public:
    Run(const MergeRequest& request, const MergeOptions& options)
        : request_(request), options_(options), target_(request.target),
          source_(request.source) {
        // A pause may change what the caller holds: the run keeps its own.
        if (options.pause || options.stop || options.progress) {
            pause_ = Pause([this] {
                if (options_.progress) options_.progress->step();
                options_.pause();
                if (options_.stop && options_.stop()) throw StopRun{};
            });
        }
    }

    MergeOutcome go();

private:
    bool fail(MergeFailure failure, const std::string& why, const XmlError& error = {},
              MergeSide side = MergeSide::None) {
        outcome_.failure = failure;
        outcome_.side = side == MergeSide::None ? sideOf(failure) : side;
        outcome_.error = error;
        outcome_.reason = why;
        return false;
    }
    bool failOnFile(MergeFailure failure, const char* what, const std::filesystem::path& file,
                    const std::string& why, const XmlError& error = {}) {
        return fail(failure, std::string(what) + " " + printable(file) + ": " + why, error);
    }
    bool failUnread(MergeFailure failure, const char* what, const std::filesystem::path& file,
                    const XmlDocument& document) {
        return failOnFile(failure, what, file, document.lastError().reason, document.lastError());
    }
    bool outOfMemory() {
        return fail(MergeFailure::OutOfMemory, englishPhrase(MergeFailure::OutOfMemory));
    }
    bool failWith(Held& held) {
        outcome_ = std::move(held.outcome);
        return false;
    }
    bool failOnPool(MergeFailure failure, const Side& side, const ListedPool& listed,
                    const std::string& why) {
        std::string where = std::string(side.name) + " pool " + listed.row.poolPath;
        if (!listed.row.filePath.empty()) where += " of " + printable(listed.row.filePath);
        return fail(failure, where + " " + why, {}, side.side);
    }

    bool crossFormat() const {
        return !request_.codeList && !request_.blockTarget && source_.format != target_.format;
    }
    // Labels in any letter case are one stock when a run crosses the formats.
    bool foldLabels() const { return crossFormat() && target_.format == PoolFormat::DzhStatePool; }
    void fold(MemberKeys& keys) const {
        if (foldLabels()) keys.foldStockLabels();
    }
    void leaveOutFileIds(XmlCopies& copies) const;
    // Overwrite and Intersection leave the pool empty from a source with
    // nothing to put in: never what the user meant.
    bool emptiesThePool() const {
        return request_.operation == MergeOperation::Overwrite ||
               request_.operation == MergeOperation::Intersection;
    }
    // `failure` of the source, with the outcome so far, kept for its turn.
    void hold(Held& held, MergeFailure failure, const std::string& what) {
        held.failed = true;
        held.outcome = outcome_;
        held.outcome.failure = failure;
        held.outcome.side = MergeSide::Source;
        held.outcome.reason = what + " " + englishPhrase(failure);
    }
    bool readList(PoolFormat format, CodeList& codes, Held& unread, Held& noCodes);
    bool takeTransferred(const XmlDocument& source, XmlNode pool, SourceMembers& members,
                         Held& nothingToTake);
    bool checkFilesExist();
    bool open(XmlDocument& document, const std::filesystem::path& file, bool keepBytes);
    bool findPool(const XmlDocument& document, ListedPool& listed, const Side& side,
                  XmlNode& pool);
    bool readCodeListSource(SourceMembers& members, Held& unread, Held& noCodes);
    void countUnchanged(const XmlDocument& target, XmlNode pool);
    bool runSourceFirst();
    bool runAppend();
    bool blockSource(std::vector<StockCode>& stocks, Held& unread, Held& nothingToTake);
    bool runBlock();
    bool finish(XmlDocument& target);

    const MergeRequest& request_;
    const MergeOptions& options_;
    ListedPool target_;
    ListedPool source_;
    Pause pause_;
    MergeOutcome outcome_;
};

bool Run::checkFilesExist() {
    const std::filesystem::path& targetFile = target_.row.filePath;
    if (!existsEntry(targetFile)) {
        // A save of an earlier version stopped between its two renames left
        // the user's pools under a backup name: say where, and make nothing anew.
        std::filesystem::path backup;
        if (!findRemainingBackup(targetFile, backup))
            return failOnFile(MergeFailure::TargetMissing, "target file", targetFile,
                              englishPhrase(MergeFailure::TargetMissing));
        XmlError error;
        error.status = XmlStatus::BackupRemains;
        error.fileFailure = FileFailure::BackupRemains;
        error.otherFile = backup.filename().u8string();
        return failOnFile(MergeFailure::TargetMissing, "target file", targetFile,
                          std::string(englishPhrase(FileFailure::BackupRemains)) + ": " +
                              error.otherFile,
                          error);
    }
    const std::filesystem::path& sourceFile =
        request_.codeList ? request_.codeList->file : source_.row.filePath;
    if (!existsEntry(sourceFile)) {
        return failOnFile(MergeFailure::SourceMissing,
                          request_.codeList ? "list file" : "source file", sourceFile,
                          englishPhrase(MergeFailure::SourceMissing));
    }
    return true;
}

bool Run::open(XmlDocument& document, const std::filesystem::path& file, bool keepBytes) {
    // A large file's parse pauses too, each pause a step of the run's progress.
    if (pause_) {
        if (options_.progress) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(file, ec);
            if (!ec) options_.progress->expect(static_cast<std::size_t>(size >> 22));
        }
        document.pauseWhileReading([this](double) { pause_(); });
    }
    // The bytes kept for an undo come from the one read the run works on.
    if (keepBytes) return document.openKeepingBytes(file);
    return options_.open ? options_.open(document, file) : document.open(file);
}

// The element at the listed place, when it is still the pool the side
// lists: the trading program may have rewritten the file since, and the same
// path then names another pool, which the run must not touch. A pool that is
// gone is not taken for an empty one either: an overwrite from it would wipe
// the target pool. A pool named by its row is looked up in this read, and
// from then on checked as listed.
bool Run::findPool(const XmlDocument& document, ListedPool& listed, const Side& side,
                   XmlNode& pool) {
    if (listed.rowNumber > 0) {
        PoolCatalogue catalogue;
        CatalogueFiller filler(catalogue);
        loadPoolCatalogue(document, filler, listed.format);
        if (listed.rowNumber > catalogue.rowCount()) {
            outcome_.rowCount = catalogue.rowCount();
            return fail(MergeFailure::RowBeyondPools,
                        std::string(side.name) + " row " + std::to_string(listed.rowNumber) +
                            " " + englishPhrase(MergeFailure::RowBeyondPools),
                        {}, side.side);
        }
        const std::filesystem::path file = listed.row.filePath;
        listed.row = copyCatalogueRow(catalogue, listed.rowNumber);
        listed.row.filePath = file;
        listed.rowNumber = 0;
    }
    pool = document.find(listed.row.poolPath);
    if (!pool) return failOnPool(side.missing, side, listed, englishPhrase(side.missing));
    // As the loader read them: decoded, a missing attribute empty.
    std::string id, type, caption;
    document.getAttribute(pool, "id", id);
    document.getAttribute(pool, "type", type);
    document.getAttribute(pool, "text", caption);
    if (document.elementName(pool) != listed.row.elementName || id != listed.row.poolId ||
        type != listed.row.poolType || caption != listed.row.caption) {
        return failOnPool(side.changed, side, listed, englishPhrase(side.changed));
    }
    if (type != poolSchema(listed.format).stateTypeCode) {
        return failOnPool(MergeFailure::WrongFormat, side, listed,
                          englishPhrase(MergeFailure::WrongFormat));
    }
    return true;
}

// The list of codes, read now as a pool file is read at the run, for pools
// of `format`. False with `unread` or `noCodes` held when there is nothing
// to go on with.
bool Run::readList(PoolFormat format, CodeList& codes, Held& unread, Held& noCodes) {
    const CodeListSource& list = *request_.codeList;
    CodeListOptions listOptions;
    listOptions.format = format;
    listOptions.bareCodeMarket = list.bareCodeMarket;
    FileError readError;
    if (!readCodeList(list.file, listOptions, codes, &readError)) {
        unread.failed = true;
        unread.outcome.failure = MergeFailure::SourceUnreadable;
        unread.outcome.side = MergeSide::Source;
        unread.outcome.listError = readError;
        unread.outcome.reason = "list file " + printable(list.file) + ": " +
                                englishPhrase(readError.failure);
        return false;
    }
    outcome_.listCodes = codes.codes.size();
    outcome_.skippedLines = codes.skipped;
    if (codes.codes.empty() && emptiesThePool()) {
        hold(noCodes, MergeFailure::ListHasNoCodes, "list file " + printable(list.file));
        return false;
    }
    return true;
}

// A list of codes as the source: read now, as a pool file is read at the
// run, and built as a pool of the target's format in memory. Its failures
// are held for their turn.
bool Run::readCodeListSource(SourceMembers& members, Held& unread, Held& noCodes) {
    CodeList codes;
    if (!readList(target_.format, codes, unread, noCodes)) return true;
    const MergeOperation operation = request_.operation;
    CodeListPool pool;
    if (!buildCodeListPool(target_.format, codes, pool)) return outOfMemory();
    source_.format = target_.format;
    source_.row = pool.row;
    source_.row.filePath = request_.codeList->file;
    source_.rowNumber = 0;
    XmlNode node;
    if (!findPool(pool.document, source_, kSourceSide, node)) return false;
    if (!takeSourceMembers(pool.document, node, target_.format, operation, members))
        return outOfMemory();
    return true;
}

// A 大智慧 member's tid names a record of its own file's trades: a copy into
// another file would point at another record, or at none.
void Run::leaveOutFileIds(XmlCopies& copies) const {
    if (target_.format != PoolFormat::DzhStatePool) return;
    std::error_code ec;
    if (std::filesystem::equivalent(source_.row.filePath, target_.row.filePath, ec)) return;
    copies.leaveOutOthers({"tid"});
}

// A pool of the other format: made, in memory, a pool of the target's
// format, and taken from there as a list's pool is. A source with members of
// which none can go would empty the pool under Overwrite and Intersection:
// refused, held for its turn.
bool Run::takeTransferred(const XmlDocument& source, XmlNode pool, SourceMembers& members,
                          Held& nothingToTake) {
    CodeListPool made;
    if (!buildTransferredPool(source, pool, source_.format, target_.format, made,
                              outcome_.leftOut))
        return outOfMemory();
    const MergeOperation operation = request_.operation;
    if (made.members == 0 && !outcome_.leftOut.empty() && emptiesThePool()) {
        hold(nothingToTake, MergeFailure::NothingTransferable,
             "source pool " + source_.row.poolPath);
        return true;
    }
    const XmlNode node = made.document.find(made.row.poolPath);
    // Made in capitals: its labels need no folding.
    if (!takeSourceMembers(made.document, node, target_.format, operation, members))
        return outOfMemory();
    return true;
}

// Intersection and Difference with an empty side change nothing; the pool's
// stocks are still counted.
void Run::countUnchanged(const XmlDocument& target, XmlNode pool) {
    MemberKeys keys = readMemberKeys(target, pool, target_.format);
    fold(keys);
    const bool leading = startsWithLeadingElement(target_.format, target, pool);
    const PoolChange change = changeByDeletion(keys, leading ? 1 : 0, {});
    outcome_.before = change.before;
    outcome_.after = change.after;
}

// Overwrite, Intersection and Difference, and every operation from a list of
// codes: the source is read, checked and reduced to what the operation needs
// of it (its members' keys, copies of its members) before the target is
// read, so the two documents are never held at once, and a source that is
// the target file (however it is named) is read as it was before the run.
// One document reads both, so that the target's open reuses the memory the
// source's took. The pauses all come after the target was read, so that a
// save by another program during any pause is one the save's check sees.
bool Run::runSourceFirst() {
    const PoolFormat format = target_.format;
    const MergeOperation operation = request_.operation;
    SourceMembers members(format);
    Held sourceUnread, sourcePoolFailure;
    XmlDocument document;
    if (request_.codeList) {
        if (!readCodeListSource(members, sourceUnread, sourcePoolFailure)) return false;
    } else if (!open(document, source_.row.filePath, false)) {
        sourceUnread.failed = true;
        failUnread(MergeFailure::SourceUnreadable, "source file", source_.row.filePath, document);
        sourceUnread.outcome = std::move(outcome_);
        outcome_ = MergeOutcome{};
    } else {
        XmlNode pool;
        if (!findPool(document, source_, kSourceSide, pool)) {
            sourcePoolFailure.failed = true;
            sourcePoolFailure.outcome = std::move(outcome_);
            outcome_ = MergeOutcome{};
        } else if (crossFormat()) {
            if (!takeTransferred(document, pool, members, sourcePoolFailure)) return false;
        } else {
            leaveOutFileIds(members.copies);
            if (!takeSourceMembers(document, pool, format, operation, members))
                return outOfMemory();
        }
    }

    document.roomForElements(members.copies.size());
    if (!open(document, target_.row.filePath, options_.keepForUndo))
        return failUnread(MergeFailure::TargetUnreadable, "target file", target_.row.filePath,
                          document);
    if (sourceUnread.failed) return failWith(sourceUnread);
    XmlNode pool;
    if (!findPool(document, target_, kTargetSide, pool)) return false;
    if (sourcePoolFailure.failed) return failWith(sourcePoolFailure);

    if (options_.progress)
        options_.progress->expect(static_cast<std::size_t>(document.childCount(pool)) +
                                  2 * static_cast<std::size_t>(members.children));
    PoolChange change;
    std::vector<std::uint64_t> printsBefore;
    bool done = true;
    try {
        switch (operation) {
            case MergeOperation::Overwrite: {
                // The prints of the pool's members before they are replaced;
                // counted against the source's once the run is saved.
                const bool leading = startsWithLeadingElement(format, document, pool);
                printsBefore = readStockPrints(document, pool, format, leading ? 2 : 1, foldLabels());
                int removed = 0, copies = 0;
                done = replaceMembers(document, pool, members, format, removed, copies, pause_);
                break;
            }
            case MergeOperation::Append: {
                // Decided from the keys, as the Append of two files is, with
                // the copies of every member already taken.
                PlannedAppend planned(format);
                planned.targetCount = document.childCount(pool);
                planned.targetLeading = startsWithLeadingElement(format, document, pool);
                planned.sourceLeading = members.leading;
                const std::size_t sourceMembers = members.copies.size();
                // One child or none in the end: nothing can be a duplicate.
                planned.dedupe =
                    static_cast<std::size_t>(planned.targetCount) + sourceMembers > 1;
                if (planned.dedupe) {
                    MemberKeys keys = readMemberKeys(document, pool, format, pause_, sourceMembers);
                    fold(keys);
                    planned.plan = planAppend(keys, members.keys, members.leading);
                } else {
                    planned.plan.leaveOut.assign(sourceMembers, 0);
                    planned.plan.added = static_cast<int>(sourceMembers);
                }
                members.keys = MemberKeys();
                change = appendChange(planned);
                int copies = 0;
                done = planned.dedupe
                           ? applyAppendPlan(document, pool, planned.plan, members.leading,
                                             members.copies, planned.plan.leaveOut, pause_)
                           : appendMembers(document, pool, members, copies, pause_);
                break;
            }
            case MergeOperation::Intersection:
            case MergeOperation::Difference:
                if (document.childCount(pool) < 1 || members.children < 1) {
                    countUnchanged(document, pool);
                    return finish(document);
                }
                done = intersectOrSubtractKeys(document, pool, members.keys, members.leading,
                                               format, operation, change, pause_, foldLabels());
                break;
        }
    } catch (const std::bad_alloc&) {
        done = false;
    }
    if (!done) return outOfMemory();
    if (operation == MergeOperation::Overwrite) {
        // Counted with the document let go: the count's room is not taken
        // on top of the run's.
        if (!finish(document)) return false;
        document.close();
        change = changeBetweenPrints(std::move(printsBefore), std::move(members.prints));
    }
    outcome_.before = change.before;
    outcome_.after = change.after;
    outcome_.added = change.added;
    outcome_.removed = change.removed;
    return operation == MergeOperation::Overwrite || finish(document);
}

// Append of two pool files: what it does depends only on the members' keys,
// so it is decided before the copies are taken, and only the members it adds
// are copied. The target is read first for its keys and let go, the source
// then for its keys and the copies of its new members, and the target again
// for the run; the keys of that read must be those of the first (else the
// target changed: nothing is written). No two documents are held at once,
// nor copies of members that would not be added; one document makes the
// three reads, each reusing the memory of the one before. Failures come in
// the order runSourceFirst gives them.
bool Run::runAppend() {
    const PoolFormat format = target_.format;
    Held targetPoolFailure;
    PlannedAppend planned(format);
    leaveOutFileIds(planned.copies);
    XmlDocument document;
    {
        if (!open(document, target_.row.filePath, false))
            return failUnread(MergeFailure::TargetUnreadable, "target file",
                              target_.row.filePath, document);
        XmlNode pool;
        if (!findPool(document, target_, kTargetSide, pool)) {
            targetPoolFailure.failed = true;
            targetPoolFailure.outcome = std::move(outcome_);
            outcome_ = MergeOutcome{};
        } else {
            try {
                takeTargetKeys(document, pool, format, planned);
            } catch (const std::bad_alloc&) {
                return outOfMemory();
            }
        }
    }
    {
        if (!open(document, source_.row.filePath, false))
            return failUnread(MergeFailure::SourceUnreadable, "source file",
                              source_.row.filePath, document);
        if (targetPoolFailure.failed) return failWith(targetPoolFailure);
        XmlNode pool;
        if (!findPool(document, source_, kSourceSide, pool)) return false;
        try {
            if (!planFromSource(document, pool, format, planned)) return outOfMemory();
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
    }

    document.roomForElements(static_cast<std::size_t>(planned.plan.added));
    if (!open(document, target_.row.filePath, options_.keepForUndo))
        return failUnread(MergeFailure::TargetUnreadable, "target file", target_.row.filePath,
                          document);
    XmlNode pool;
    if (!findPool(document, target_, kTargetSide, pool)) return false;
    if (options_.progress)
        options_.progress->expect(static_cast<std::size_t>(planned.targetCount) +
                                  2 * planned.plan.leaveOut.size());
    const PoolChange change = appendChange(planned);
    PlannedRun run = PlannedRun::OutOfMemory;
    try {
        int added = 0, removed = 0;
        run = appendPlanned(document, pool, format, planned, added, removed, pause_);
    } catch (const std::bad_alloc&) {
        run = PlannedRun::OutOfMemory;
    }
    if (run == PlannedRun::TargetChanged) {
        XmlError error;
        error.status = XmlStatus::Changed;
        error.fileFailure = FileFailure::Changed;
        return failOnFile(MergeFailure::TargetChanged, "target file", target_.row.filePath,
                          englishPhrase(FileFailure::Changed), error);
    }
    if (run != PlannedRun::Done) return outOfMemory();
    outcome_.before = change.before;
    outcome_.after = change.after;
    outcome_.added = change.added;
    outcome_.removed = change.removed;
    return finish(document);
}

// The one save of a run, never over a save another program made since the
// target was read; a dry run makes every check the save makes before it
// writes, and stops there.
bool Run::finish(XmlDocument& target) {
    const std::filesystem::path& file = target_.row.filePath;
    const auto notSaved = [&](const XmlError& error) {
        if (error.status == XmlStatus::Interrupted) throw StopRun{};
        return failOnFile(error.status == XmlStatus::Changed ? MergeFailure::TargetChanged
                                                             : MergeFailure::SaveFailed,
                          "target file", file, error.reason, error);
    };
    // Asked once more before anything is written.
    if (options_.stop && options_.stop()) throw StopRun{};
    if (request_.dryRun) {
        XmlError error;
        const std::uint64_t size = target.savedSize();
        if (size > kMaxFileBytes) {
            error.status = XmlStatus::TooLarge;
            error.fileFailure = FileFailure::TooLarge;
            error.nestingLevels = target.nestingOverTheLimit();
            error.reason = error.nestingLevels ? nestingTooDeepPhrase(error.nestingLevels)
                                               : englishPhrase(FileFailure::TooLarge);
            return notSaved(error);
        }
        FileError why;
        if (checkBeforeWriting(file, &why, &target.fileStamp(), size)) return true;
        error.status = statusOfFileFailure(why.failure, true);
        error.fileFailure = why.failure;
        error.systemText = why.systemText;
        error.otherFile = why.otherFile;
        error.reason = why.reason.empty() ? englishPhrase(why.failure) : why.reason;
        return notSaved(error);
    }
    // Written in every run that gets here, also when nothing changed.
    SaveOptions save;
    save.unchangedSince = target.fileStamp();
    if (options_.keepForUndo) save.writtenSha256 = &outcome_.writtenSha256;
    save.warning = &outcome_.warning;
    save.stopAsked = options_.stop;
    if (!target.save(file, save)) return notSaved(target.lastError());
    outcome_.saved = true;
    // The tree is done with: the bytes it was read from go to the caller.
    if (options_.keepForUndo) target.takeBytesAsRead(outcome_.bytesBefore);
    return true;
}

// The source of a block target as the block lines it can name, in order:
// a list's codes, or a pool's members by market and code. Its failures are
// held for their turn.
bool Run::blockSource(std::vector<StockCode>& stocks, Held& unread, Held& nothingToTake) {
    const bool empties = emptiesThePool();
    const auto nameStock = [&](std::string_view key, int member, std::string what) {
        if (key.size() == 7) {
            StockCode code;
            code.tdxMarket = key[0] - '0';
            code.code = std::string(key.substr(1));
            stocks.push_back(std::move(code));
        } else {
            outcome_.leftOut.push_back({member, std::move(what), TransferRefusal::NoBlockLine});
        }
    };
    if (request_.codeList) {
        // 通达信's list forms, extension markets too: they are named, not lost.
        CodeList codes;
        if (!readList(PoolFormat::TdxStatePool, codes, unread, nothingToTake)) return true;
        int member = 0;
        for (const ListedCode& listed : codes.codes) {
            const MemberKeyTexts keys = memberKeyTexts(PoolFormat::TdxStatePool, listed.code);
            const auto key = crossFormatKey(PoolFormat::TdxStatePool, keys.first, keys.second);
            nameStock(key ? *key : std::string_view(), ++member,
                      "setcode " + keys.first + ", code " + keys.second);
        }
    } else {
        XmlDocument document;
        if (!open(document, source_.row.filePath, false)) {
            unread.failed = true;
            failUnread(MergeFailure::SourceUnreadable, "source file", source_.row.filePath,
                       document);
            unread.outcome = std::move(outcome_);
            outcome_ = MergeOutcome{};
            return true;
        }
        XmlNode pool;
        if (!findPool(document, source_, kSourceSide, pool)) {
            nothingToTake.failed = true;
            nothingToTake.outcome = std::move(outcome_);
            outcome_ = MergeOutcome{};
            return true;
        }
        const PoolSchema& schema = poolSchema(source_.format);
        const int children = document.childCount(pool);
        const int first = startsWithLeadingElement(source_.format, document, pool) ? 2 : 1;
        for (int i = first; i <= children; ++i) {
            const XmlNode member = document.child(pool, i);
            std::string firstKey, secondKey;
            if (*schema.firstKeyAttribute)
                document.getAttribute(member, schema.firstKeyAttribute, firstKey);
            document.getAttribute(member, schema.secondKeyAttribute, secondKey);
            const auto key = crossFormatKey(source_.format, firstKey, secondKey);
            nameStock(key ? *key : std::string_view(), i - first + 1,
                      *schema.firstKeyAttribute
                          ? std::string(schema.firstKeyAttribute) + " " + firstKey + ", " +
                                schema.secondKeyAttribute + " " + secondKey
                          : std::string(schema.secondKeyAttribute) + " " + secondKey);
        }
    }
    if (stocks.empty() && !outcome_.leftOut.empty() && empties)
        hold(nothingToTake, MergeFailure::NothingTransferable, "the source");
    return true;
}

// A 自选股 block as the target: the source first, as the pool runs read it,
// then the block's bytes, edited line by line, and the one atomic save.
bool Run::runBlock() {
    std::vector<StockCode> stocks;
    Held sourceUnread, sourceFailure;
    if (!blockSource(stocks, sourceUnread, sourceFailure)) return false;

    const std::filesystem::path& file = target_.row.filePath;
    std::string bytes;
    FileError readError;
    FileStamp stamp;
    if (!readWholeFile(file, bytes, &readError, &stamp)) {
        XmlError error;
        error.status = statusOfFileFailure(readError.failure, false);
        error.fileFailure = readError.failure;
        error.systemText = readError.systemText;
        error.reason = readError.reason;
        return failOnFile(MergeFailure::TargetUnreadable, "target file", file,
                          englishPhrase(readError.failure), error);
    }
    if (sourceUnread.failed) return failWith(sourceUnread);
    BlockEdit edit = editBlock(bytes, request_.operation, stocks);
    if (edit.refusal != BlockRefusal::None)
        return failOnFile(MergeFailure::TargetNotABlock, "target file", file,
                          englishPhrase(MergeFailure::TargetNotABlock));
    if (sourceFailure.failed) return failWith(sourceFailure);
    outcome_.before = {static_cast<int>(edit.before.members), static_cast<int>(edit.before.stocks)};
    outcome_.after = {static_cast<int>(edit.after.members), static_cast<int>(edit.after.stocks)};
    outcome_.added = static_cast<int>(edit.added);
    outcome_.removed = static_cast<int>(edit.removed);

    const auto notSaved = [&](const FileError& why) {
        if (why.failure == FileFailure::Interrupted) throw StopRun{};
        XmlError error;
        error.status = statusOfFileFailure(why.failure, true);
        error.fileFailure = why.failure;
        error.systemText = why.systemText;
        error.otherFile = why.otherFile;
        error.reason = why.reason.empty() ? englishPhrase(why.failure) : why.reason;
        return failOnFile(why.failure == FileFailure::Changed ? MergeFailure::TargetChanged
                                                              : MergeFailure::SaveFailed,
                          "target file", file, error.reason, error);
    };
    FileError why;
    if (request_.dryRun) {
        return checkBeforeWriting(file, &why, &stamp, edit.bytes.size()) || notSaved(why);
    }
    if (options_.stop && options_.stop()) throw StopRun{};
    if (!writeFileAtomically(file, edit.bytes, &why, &stamp, &outcome_.warning))
        return notSaved(why);
    outcome_.saved = true;
    if (options_.keepForUndo) {
        outcome_.writtenSha256 = sha256(edit.bytes);
        outcome_.bytesBefore = std::move(bytes);
    }
    return true;
}

MergeOutcome Run::go() {
    try {
        if (!checkFilesExist()) return std::move(outcome_);
        // A source that is no pool file of the target's format is built in
        // memory and taken at once: Append then needs no three reads.
        const bool done =
            request_.blockTarget ? runBlock()
            : request_.operation == MergeOperation::Append && !request_.codeList && !crossFormat()
                ? runAppend()
                : runSourceFirst();
        if (done) {
            outcome_.failure = MergeFailure::None;
            if (options_.progress) options_.progress->finish();
        }
    } catch (const StopRun&) {
        outcome_ = MergeOutcome{};
        outcome_.failure = MergeFailure::Stopped;
        outcome_.reason = englishPhrase(MergeFailure::Stopped);
    } catch (const std::bad_alloc&) {
        outcome_ = MergeOutcome{};
        outOfMemory();
    }
    return std::move(outcome_);
}

}  // namespace

MergeOutcome mergePools(const MergeRequest& request, const MergeOptions& options) {
    Run run(request, options);
    return run.go();
}

}  // namespace cobranth
