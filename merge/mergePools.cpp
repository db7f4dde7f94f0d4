#include "merge/mergePools.h"

#include <filesystem>
#include <string>
#include <vector>

#include "merge/appendMembers.h"
#include "merge/clearPoolMembers.h"
#include "merge/intersectOrSubtract.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "pool/existsEntry.h"
#include "xml/AtomicFile.h"

namespace cobranth {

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

}  // namespace

bool mergeDocuments(PoolFormat format, XmlDocument& target, const PoolRow& targetRow,
                    const XmlDocument& source, const PoolRow& sourceRow,
                    MergeOperation operation, MergeReport* report, const Pause& pause) {
    // Own copies: events handled during the pauses may change the caller's rows.
    const std::string targetPool = targetRow.poolPath;
    const std::string sourcePool = sourceRow.poolPath;
    const std::vector<std::string> attributes = memberAttributeList(format);

    // A pool that is no longer in its file (the file changed after it was
    // listed) is not taken for an empty one: an overwrite from it would wipe
    // the target pool.
    int targetCount = 0;
    int sourceCount = 0;
    if (!target.tryChildCount(targetPool, targetCount)) {
        return fail(report, MergeFailure::TargetPoolMissing,
                    "target pool " + targetPool + " is no longer in the file");
    }
    if (!source.tryChildCount(sourcePool, sourceCount)) {
        return fail(report, MergeFailure::SourcePoolMissing,
                    "source pool " + sourcePool + " is no longer in the file");
    }
    if (report) report->membersBefore = countPoolMembers(format, target, targetPool);

    // The clearing works on the run's own target document: one save per run.
    if (operation == MergeOperation::Overwrite) {
        clearPoolMembers(target, targetPool, format);
        targetCount = target.childCount(targetPool);
    }

    switch (operation) {
        case MergeOperation::Overwrite:
            appendMembers(target, targetPool, targetCount, source, sourcePool, sourceCount,
                          attributes, format, pause);
            break;
        case MergeOperation::Append:
            appendMembers(target, targetPool, targetCount, source, sourcePool, sourceCount,
                          attributes, format, pause);
            removeDuplicateMembers(target, targetPool, format, pause);
            break;
        case MergeOperation::Intersection:
        case MergeOperation::Difference:
            if (targetCount >= 1 && sourceCount >= 1) {
                intersectOrSubtract(target, targetPool, targetCount, source, sourcePool,
                                    sourceCount, format, operation, pause);
            }
            break;
    }
    if (report) report->membersAfter = countPoolMembers(format, target, targetPool);
    return true;
}

bool mergePools(PoolFormat format, const PoolRow& target, const PoolRow& source,
                MergeOperation operation, MergeReport* report, const MergeOptions& options) {
    if (report) *report = MergeReport{};
    const std::filesystem::path targetFile = target.filePath;
    const std::filesystem::path sourceFile = source.filePath;

    if (!existsEntry(targetFile)) {
        return fail(report, MergeFailure::TargetMissing, "target file", targetFile, "not found");
    }
    if (!existsEntry(sourceFile)) {
        return fail(report, MergeFailure::SourceMissing, "source file", sourceFile, "not found");
    }

    // Both documents are read before anything changes, so a source that is the
    // target file (however it is named) is read as it was before the run, and
    // a file that does not parse stops the run before anything is written.
    std::string bytesBefore;
    FileStamp stampBefore;
    if (options.targetBytesBefore) readWholeFile(targetFile, bytesBefore, nullptr, &stampBefore);
    XmlDocument targetDocument;
    if (!targetDocument.open(targetFile)) {
        return fail(report, MergeFailure::TargetUnreadable, "target file", targetFile,
                    targetDocument.lastError().reason, targetDocument.lastError());
    }
    // The bytes kept for an undo must be the ones the run read.
    if (options.targetBytesBefore &&
        (!stampBefore.valid || stampBefore != targetDocument.fileStamp())) {
        return fail(report, MergeFailure::TargetChanged, "target file", targetFile,
                    "changed while it was read");
    }
    XmlDocument sourceDocument;
    if (!sourceDocument.open(sourceFile)) {
        return fail(report, MergeFailure::SourceUnreadable, "source file", sourceFile,
                    sourceDocument.lastError().reason, sourceDocument.lastError());
    }

    if (!mergeDocuments(format, targetDocument, target, sourceDocument, source, operation, report,
                        options.pause)) {
        return false;
    }
    sourceDocument.close();

    // Written in every run that gets here, also when nothing changed; never
    // over a save another program made since the target was read.
    SaveOptions save;
    save.unchangedSince = targetDocument.fileStamp();
    std::string written;
    if (options.targetBytesWritten) save.written = &written;
    if (!targetDocument.save(targetFile, save)) {
        const XmlError& error = targetDocument.lastError();
        return fail(report,
                    error.status == XmlStatus::Changed ? MergeFailure::TargetChanged
                                                       : MergeFailure::SaveFailed,
                    "target file", targetFile, error.reason, error);
    }
    if (options.targetBytesBefore) *options.targetBytesBefore = std::move(bytesBefore);
    if (options.targetBytesWritten) *options.targetBytesWritten = std::move(written);
    return true;
}

}  // namespace cobranth
