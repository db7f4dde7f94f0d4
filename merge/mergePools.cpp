#include "merge/mergePools.h"

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "file/existsEntry.h"
#include "merge/appendMembers.h"
#include "merge/MemberKey.h"
#include "merge/SourceMembers.h"
#include "merge/intersectOrSubtract.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "file/SiblingFiles.h"
#include "xml/XmlCopies.h"
#include "xml/XmlDocument.h"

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
        case MergeFailure::TargetChanged:
            return englishPhrase(FileFailure::Changed);
        case MergeFailure::SaveFailed:
            return "cannot be saved";
        case MergeFailure::OutOfMemory:
            return "the run did not fit in memory";
    }
    return "failure";
}

namespace {

std::string printable(const std::filesystem::path& path) {
    // A path that does not convert must not turn a report into an exception.
    try {
        return path.u8string();
    } catch (...) {
        return "(unprintable path)";
    }
}

bool fail(MergeReport* report, MergeFailure failure, const std::string& what,
          const std::filesystem::path& file, const std::string& why, const XmlError& error = {}) {
    if (report) {
        report->failure = failure;
        report->error = error;
        report->reason = what + " " + printable(file) + ": " + why;
    }
    return false;
}

bool fail(MergeReport* report, MergeFailure failure, const std::string& why) {
    if (report) {
        report->failure = failure;
        report->reason = why;
    }
    return false;
}

struct Side {
    const char* name;
    MergeFailure missing;
    MergeFailure changed;
};
constexpr Side kTargetSide{"target", MergeFailure::TargetPoolMissing,
                           MergeFailure::TargetPoolChanged};
constexpr Side kSourceSide{"source", MergeFailure::SourcePoolMissing,
                           MergeFailure::SourcePoolChanged};

bool failOnPool(MergeReport* report, MergeFailure failure, const Side& side, const PoolRow& row,
                const std::string& why) {
    std::string where = std::string(side.name) + " pool " + row.poolPath;
    if (!row.filePath.empty()) where += " of " + printable(row.filePath);
    return fail(report, failure, where + " " + why);
}

// The element at the row's path, when it is still the pool the row lists:
// the trading program may have rewritten the file since, and the same path
// then names another pool, which the run must not touch. A pool that is gone
// is not taken for an empty one either: an overwrite from it would wipe the
// target pool.
bool findListedPool(const XmlDocument& document, const PoolRow& row, PoolFormat format,
                    const Side& side, XmlNode& pool, MergeReport* report) {
    pool = document.find(row.poolPath);
    if (!pool) return failOnPool(report, side.missing, side, row, englishPhrase(side.missing));
    // As the loader read them: decoded, a missing attribute empty.
    std::string id, type, caption;
    document.getAttribute(pool, "id", id);
    document.getAttribute(pool, "type", type);
    document.getAttribute(pool, "text", caption);
    if (document.elementName(pool) != row.elementName || id != row.poolId || type != row.poolType ||
        caption != row.caption) {
        return failOnPool(report, side.changed, side, row, englishPhrase(side.changed));
    }
    if (type != poolSchema(format).stateTypeCode) {
        return failOnPool(report, MergeFailure::WrongFormat, side, row,
                          englishPhrase(MergeFailure::WrongFormat));
    }
    return true;
}

// The operation itself, with the report's counts; false when the target
// could not be changed as far as the run needs.
bool runOperation(PoolFormat format, XmlDocument& target, XmlNode targetPool,
                  SourceMembers& source, MergeOperation operation, MergeReport& counts,
                  const Pause& pause) {
    switch (operation) {
        case MergeOperation::Overwrite:
            return replaceMembers(target, targetPool, source, format, counts.removed,
                                  counts.added, pause);
        case MergeOperation::Append:
            return appendNewMembers(target, targetPool, source, format, counts.added,
                                    counts.removed, pause);
        case MergeOperation::Intersection:
        case MergeOperation::Difference:
            if (target.childCount(targetPool) < 1 || source.children < 1) return true;
            return intersectOrSubtractKeys(target, targetPool, source.keys, source.leading, format,
                                           operation, counts.removed, pause);
    }
    return true;
}

// The run on the target pool, found and checked, once the source's members
// are taken: the counts and the operation.
bool runOnTarget(PoolFormat format, XmlDocument& target, XmlNode targetPool,
                 SourceMembers& source, MergeOperation operation, MergeReport* report,
                 const Pause& pause) {
    MergeReport counts;
    counts.membersBefore = countPoolMembers(format, target, targetPool);
    bool done = false;
    try {
        done = runOperation(format, target, targetPool, source, operation, counts, pause);
    } catch (const std::bad_alloc&) {
        done = false;
    }
    if (!done)
        return fail(report, MergeFailure::OutOfMemory, englishPhrase(MergeFailure::OutOfMemory));
    counts.membersAfter = countPoolMembers(format, target, targetPool);
    if (report) *report = std::move(counts);
    return true;
}

}  // namespace

bool takeSourcePool(PoolFormat format, const XmlDocument& source, const PoolRow& sourceRow,
                    MergeOperation operation, SourceMembers& members, MergeReport* report) {
    if (report) *report = MergeReport{};
    XmlNode sourcePool;
    if (!findListedPool(source, sourceRow, format, kSourceSide, sourcePool, report)) return false;
    if (!takeSourceMembers(source, sourcePool, format, operation, members))
        return fail(report, MergeFailure::OutOfMemory, englishPhrase(MergeFailure::OutOfMemory));
    return true;
}

bool mergeTakenSource(PoolFormat format, XmlDocument& target, const PoolRow& targetRow,
                      SourceMembers& members, MergeOperation operation, MergeReport* report,
                      const Pause& pause) {
    if (report) *report = MergeReport{};
    XmlNode targetPool;
    if (!findListedPool(target, targetRow, format, kTargetSide, targetPool, report)) return false;
    return runOnTarget(format, target, targetPool, members, operation, report, pause);
}

bool mergeDocuments(PoolFormat format, XmlDocument& target, const PoolRow& targetRow,
                    const XmlDocument& source, const PoolRow& sourceRow, MergeOperation operation,
                    MergeReport* report, const Pause& pause) {
    if (report) *report = MergeReport{};
    // Everything is checked before anything changes, the target's row first;
    // the rows are not used after that, so a pause that changes the caller's
    // rows changes nothing.
    XmlNode targetPool;
    if (!findListedPool(target, targetRow, format, kTargetSide, targetPool, report)) return false;
    SourceMembers members(format);
    if (!takeSourcePool(format, source, sourceRow, operation, members, report)) return false;
    return runOnTarget(format, target, targetPool, members, operation, report, pause);
}

namespace {

// The target read once; the bytes as read are kept for an undo when the
// caller asks for them.
bool openTarget(XmlDocument& targetDocument, const std::filesystem::path& targetFile,
                const MergeOptions& options) {
    return options.targetBytesBefore ? targetDocument.openKeepingBytes(targetFile)
                                     : targetDocument.open(targetFile);
}

// The one save of a run, never over a save another program made since the
// target was read.
bool saveTarget(const std::filesystem::path& targetFile, XmlDocument& targetDocument,
                MergeReport* report, const MergeOptions& options) {
    // Written in every run that gets here, also when nothing changed.
    SaveOptions save;
    save.unchangedSince = targetDocument.fileStamp();
    std::string written;
    if (options.targetBytesWritten) save.written = &written;
    save.writtenSha256 = options.targetWrittenSha256;
    if (!targetDocument.save(targetFile, save)) {
        const XmlError& error = targetDocument.lastError();
        return fail(report,
                    error.status == XmlStatus::Changed ? MergeFailure::TargetChanged
                                                       : MergeFailure::SaveFailed,
                    "target file", targetFile, error.reason, error);
    }
    // The tree is done with: the bytes it was read from go to the caller.
    if (options.targetBytesBefore) targetDocument.takeBytesAsRead(*options.targetBytesBefore);
    if (options.targetBytesWritten) *options.targetBytesWritten = std::move(written);
    return true;
}

// The run once the target is read: the merge in memory, then the one save.
bool runAndSave(PoolFormat format, const std::filesystem::path& targetFile,
                XmlDocument& targetDocument, const PoolRow& target,
                const XmlDocument& sourceDocument, const PoolRow& source,
                MergeOperation operation, MergeReport* report, const MergeOptions& options) {
    if (!mergeDocuments(format, targetDocument, target, sourceDocument, source, operation, report,
                        options.pause)) {
        return false;
    }
    return saveTarget(targetFile, targetDocument, report, options);
}

// The run as mergePools makes it: the source is read, checked and reduced to
// what the operation needs of it (its members' keys, copies of its members)
// before the target is read, so the two documents are never held at once,
// and a source that is the target file (however it is named) is read as it
// was before the run. One document reads both, so that the target's open
// reuses the memory the source's took. The failures are reported as if both
// files had been read first, the target's before the source's; the pauses
// all come after the target was read, so that a save by another program
// during any pause is one the save's check sees.
bool runSourceFirst(PoolFormat format, const PoolRow& target, const PoolRow& source,
                    MergeOperation operation, MergeReport* report, const MergeOptions& options) {
    // A pause may change the caller's rows: the run keeps its own.
    const PoolRow targetRow = target;
    const std::filesystem::path targetFile = target.filePath;
    const std::filesystem::path sourceFile = source.filePath;

    MergeReport sourceFailure;
    bool sourceFailed = false;
    SourceMembers members(format);
    XmlDocument document;
    if (!document.open(sourceFile)) {
        sourceFailed = !fail(&sourceFailure, MergeFailure::SourceUnreadable, "source file",
                             sourceFile, document.lastError().reason, document.lastError());
    } else {
        sourceFailed =
            !takeSourcePool(format, document, source, operation, members, &sourceFailure);
    }
    const auto failWithSource = [&] {
        if (report) *report = std::move(sourceFailure);
        return false;
    };

    // The bytes kept for an undo come from the one read the run works on.
    document.roomForElements(members.copies.size());
    if (!openTarget(document, targetFile, options)) {
        return fail(report, MergeFailure::TargetUnreadable, "target file", targetFile,
                    document.lastError().reason, document.lastError());
    }
    if (sourceFailed && sourceFailure.failure == MergeFailure::SourceUnreadable)
        return failWithSource();
    XmlNode targetPool;
    if (!findListedPool(document, targetRow, format, kTargetSide, targetPool, report))
        return false;
    if (sourceFailed) return failWithSource();

    if (!runOnTarget(format, document, targetPool, members, operation, report, options.pause))
        return false;
    return saveTarget(targetFile, document, report, options);
}

// Append as mergePools makes it: what it does depends only on the members'
// keys, so it is decided before the copies are taken, and only the members
// it adds are copied. The target is read first for its keys and let go, the
// source then for its keys and the copies of its new members, and the
// target again for the run; the keys of that read must be those of the first
// (else the target changed: nothing is written). No two documents are held
// at once, nor copies of members that would not be added; one document makes
// the three reads, each reusing the memory of the one before. Failures and
// pauses are those of runSourceFirst.
bool appendFiles(PoolFormat format, const PoolRow& target, const PoolRow& source,
                 MergeReport* report, const MergeOptions& options) {
    const PoolRow targetRow = target;
    const std::filesystem::path targetFile = target.filePath;
    const std::filesystem::path sourceFile = source.filePath;
    const auto unreadable = [&](MergeFailure failure, const char* what,
                                const std::filesystem::path& file, const XmlDocument& read) {
        return fail(report, failure, what, file, read.lastError().reason, read.lastError());
    };
    const auto outOfMemory = [&] {
        return fail(report, MergeFailure::OutOfMemory, englishPhrase(MergeFailure::OutOfMemory));
    };

    MergeReport targetPoolFailure;
    bool targetPoolFailed = false;
    PlannedAppend planned(format);
    XmlDocument document;
    {
        if (!document.open(targetFile))
            return unreadable(MergeFailure::TargetUnreadable, "target file", targetFile, document);
        XmlNode pool;
        if (!findListedPool(document, targetRow, format, kTargetSide, pool, &targetPoolFailure)) {
            targetPoolFailed = true;
        } else {
            try {
                takeTargetKeys(document, pool, format, planned);
            } catch (const std::bad_alloc&) {
                return outOfMemory();
            }
        }
    }

    {
        if (!document.open(sourceFile))
            return unreadable(MergeFailure::SourceUnreadable, "source file", sourceFile, document);
        if (targetPoolFailed) {
            if (report) *report = std::move(targetPoolFailure);
            return false;
        }
        XmlNode pool;
        if (!findListedPool(document, source, format, kSourceSide, pool, report))
            return false;
        try {
            if (!planFromSource(document, pool, format, planned)) return outOfMemory();
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
    }

    document.roomForElements(static_cast<std::size_t>(planned.plan.added));
    if (!openTarget(document, targetFile, options))
        return unreadable(MergeFailure::TargetUnreadable, "target file", targetFile, document);
    XmlNode targetPool;
    if (!findListedPool(document, targetRow, format, kTargetSide, targetPool, report))
        return false;
    MergeReport counts;
    PlannedRun run = PlannedRun::OutOfMemory;
    try {
        counts.membersBefore = countPoolMembers(format, document, targetPool);
        run = appendPlanned(document, targetPool, format, planned, counts.added,
                            counts.removed, options.pause);
    } catch (const std::bad_alloc&) {
        run = PlannedRun::OutOfMemory;
    }
    if (run == PlannedRun::TargetChanged) {
        XmlError error;
        error.status = XmlStatus::Changed;
        error.fileFailure = FileFailure::Changed;
        return fail(report, MergeFailure::TargetChanged, "target file", targetFile,
                    englishPhrase(FileFailure::Changed), error);
    }
    if (run != PlannedRun::Done) return outOfMemory();
    counts.membersAfter = countPoolMembers(format, document, targetPool);
    if (report) *report = std::move(counts);
    return saveTarget(targetFile, document, report, options);
}

}  // namespace

bool mergePools(PoolFormat format, const PoolRow& target, const PoolRow& source,
                MergeOperation operation, MergeReport* report, const MergeOptions& options) {
    if (report) *report = MergeReport{};
    const std::filesystem::path targetFile = target.filePath;
    const std::filesystem::path sourceFile = source.filePath;

    if (!existsEntry(targetFile)) {
        // A save of an earlier version stopped between its two renames left
        // the user's pools under a backup name: say where, and make nothing anew.
        std::filesystem::path backup;
        if (!findRemainingBackup(targetFile, backup))
            return fail(report, MergeFailure::TargetMissing, "target file", targetFile,
                        englishPhrase(MergeFailure::TargetMissing));
        XmlError error;
        error.status = XmlStatus::BackupRemains;
        error.fileFailure = FileFailure::BackupRemains;
        error.otherFile = backup.filename().u8string();
        return fail(report, MergeFailure::TargetMissing, "target file", targetFile,
                    std::string(englishPhrase(FileFailure::BackupRemains)) + ": " +
                        error.otherFile,
                    error);
    }
    if (!existsEntry(sourceFile)) {
        return fail(report, MergeFailure::SourceMissing, "source file", sourceFile,
                    englishPhrase(MergeFailure::SourceMissing));
    }

    if (operation == MergeOperation::Append)
        return appendFiles(format, target, source, report, options);
    return runSourceFirst(format, target, source, operation, report, options);
}

bool mergeIntoTargetFile(PoolFormat format, const PoolRow& target, const XmlDocument& source,
                         const PoolRow& sourceRow, MergeOperation operation, MergeReport* report,
                         const MergeOptions& options) {
    if (report) *report = MergeReport{};
    const std::filesystem::path targetFile = target.filePath;
    if (!existsEntry(targetFile)) {
        return fail(report, MergeFailure::TargetMissing, "target file", targetFile,
                        englishPhrase(MergeFailure::TargetMissing));
    }
    XmlDocument targetDocument;
    if (!openTarget(targetDocument, targetFile, options)) {
        return fail(report, MergeFailure::TargetUnreadable, "target file", targetFile,
                    targetDocument.lastError().reason, targetDocument.lastError());
    }
    return runAndSave(format, targetFile, targetDocument, target, source, sourceRow,
                      operation, report, options);
}

}  // namespace cobranth
