#include "merge/mergePools.h"

#include <filesystem>
#include <string>
#include <vector>

#include "merge/appendMembers.h"
#include "merge/clearPoolMembers.h"
#include "merge/intersectOrSubtract.h"
#include "pool/PoolSchema.h"
#include "pool/existsEntry.h"
#include "xml/XmlDocument.h"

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
          const std::filesystem::path& file, const std::string& why) {
    if (report) {
        report->failure = failure;
        report->reason = what + " " + printable(file) + ": " + why;
    }
    return false;
}

}  // namespace

bool mergePools(PoolFormat format, const PoolRow& target, const PoolRow& source,
                MergeOperation operation, MergeReport* report) {
    if (report) *report = MergeReport{};
    // Own copies: events handled during the pauses may change the caller's rows.
    const std::filesystem::path targetFile = target.filePath;
    const std::string targetPool = target.poolPath;
    const std::filesystem::path sourceFile = source.filePath;
    const std::string sourcePool = source.poolPath;
    const std::vector<std::string> attributes = memberAttributeList(format);

    if (!existsEntry(targetFile)) {
        return fail(report, MergeFailure::TargetMissing, "target file", targetFile, "not found");
    }
    if (!existsEntry(sourceFile)) {
        return fail(report, MergeFailure::SourceMissing, "source file", sourceFile, "not found");
    }

    // Both documents are read before anything changes, so a source that is the
    // target file (however it is named) is read as it was before the run, and
    // a file that does not parse stops the run before anything is written.
    XmlDocument targetDocument;
    if (!targetDocument.open(targetFile)) {
        return fail(report, MergeFailure::TargetUnreadable, "target file", targetFile,
                    targetDocument.lastError().reason);
    }
    XmlDocument sourceDocument;
    if (!sourceDocument.open(sourceFile)) {
        return fail(report, MergeFailure::SourceUnreadable, "source file", sourceFile,
                    sourceDocument.lastError().reason);
    }

    // A pool that is no longer in its file (the file changed after it was
    // listed) is not taken for an empty one: an overwrite from it would wipe
    // the target pool.
    int targetCount = 0;
    int sourceCount = 0;
    if (!targetDocument.tryChildCount(targetPool, targetCount)) {
        return fail(report, MergeFailure::TargetPoolMissing, "target file", targetFile,
                    "pool " + targetPool + " is no longer in the file");
    }
    if (!sourceDocument.tryChildCount(sourcePool, sourceCount)) {
        return fail(report, MergeFailure::SourcePoolMissing, "source file", sourceFile,
                    "pool " + sourcePool + " is no longer in the file");
    }

    // The clearing works on the run's own target document: one save per run.
    if (operation == MergeOperation::Overwrite) {
        clearPoolMembers(targetDocument, targetPool, format);
        targetCount = targetDocument.childCount(targetPool);
    }

    switch (operation) {
        case MergeOperation::Overwrite:
            appendMembers(targetDocument, targetPool, targetCount, sourceDocument, sourcePool,
                          sourceCount, attributes, format);
            break;
        case MergeOperation::Append:
            appendMembers(targetDocument, targetPool, targetCount, sourceDocument, sourcePool,
                          sourceCount, attributes, format);
            removeDuplicateMembers(targetDocument, targetPool, format);
            break;
        case MergeOperation::Intersection:
        case MergeOperation::Difference:
            if (targetCount >= 1 && sourceCount >= 1) {
                intersectOrSubtract(targetDocument, targetPool, targetCount, sourceDocument,
                                    sourcePool, sourceCount, format, operation);
            }
            break;
    }
    sourceDocument.close();

    // Written in every run that gets here, also when nothing changed.
    if (!targetDocument.save(targetFile)) {
        return fail(report, MergeFailure::SaveFailed, "target file", targetFile,
                    targetDocument.lastError().reason);
    }
    targetDocument.close();
    return true;
}

}  // namespace cobranth
