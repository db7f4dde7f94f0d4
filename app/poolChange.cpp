#include "app/poolChange.h"

#include "merge/KeyIndex.h"
#include "merge/MemberKey.h"
#include "pool/countPoolMembers.h"
#include "xml/XmlDocument.h"

namespace cobranth {

namespace {

// Members of `keys` (the leading element skipped) whose key `other` lacks.
int membersMissingFrom(const MemberKeys& keys, std::size_t first, const MemberKeys& other,
                       std::size_t otherFirst) {
    // Index of the other side's members only: its leading element is no stock.
    MemberKeys otherMembers;
    otherMembers.reserve(other.size());
    for (std::size_t i = otherFirst; i < other.size(); ++i)
        otherMembers.append(other.first(i), other.second(i));
    KeyIndex index(otherMembers);
    for (std::size_t i = 0; i < otherMembers.size(); ++i) index.insert(i);
    int missing = 0;
    for (std::size_t i = first; i < keys.size(); ++i) {
        if (index.find(keys, i) == KeyIndex::npos) ++missing;
    }
    return missing;
}

// Stocks of the pool after the run whose key it lacked before, and the other
// way round.
PoolChange countByKey(PoolFormat format, const XmlDocument& before, XmlNode poolBefore,
                      const XmlDocument& after, XmlNode poolAfter) {
    MemberKeys keysBefore = readMemberKeys(before, poolBefore, format);
    MemberKeys keysAfter = readMemberKeys(after, poolAfter, format);
    std::size_t firstBefore = startsWithLeadingElement(format, before, poolBefore) ? 1 : 0;
    std::size_t firstAfter = startsWithLeadingElement(format, after, poolAfter) ? 1 : 0;
    return {membersMissingFrom(keysAfter, firstAfter, keysBefore, firstBefore),
            membersMissingFrom(keysBefore, firstBefore, keysAfter, firstAfter)};
}

}  // namespace

PoolChange poolChange(PoolFormat format, const MergeReport& report, MergeOperation operation,
                      const std::string& targetBytesBefore, const PoolRow& targetRow,
                      const PoolRow& sourceRow) {
    PoolChange change{report.added, report.removed};
    if (operation != MergeOperation::Overwrite) return change;
    XmlDocument before, source;
    // The run read both a moment ago; should either not open now (out of
    // memory, the source gone since) the report's figures stand.
    if (!before.openBytes(targetBytesBefore) || !source.open(sourceRow.filePath)) return change;
    XmlNode poolBefore = before.find(targetRow.poolPath);
    XmlNode sourcePool = source.find(sourceRow.poolPath);
    if (!poolBefore || !sourcePool) return change;
    return countByKey(format, before, poolBefore, source, sourcePool);
}

PoolChange poolChangeFromOutput(PoolFormat format, const MergeReport& report,
                                MergeOperation operation, const std::string& targetBytesBefore,
                                const std::string& targetBytesAfter, const std::string& poolPath) {
    PoolChange change{report.added, report.removed};
    if (operation != MergeOperation::Overwrite) return change;
    XmlDocument before, after;
    if (!before.openBytes(targetBytesBefore) || !after.openBytes(targetBytesAfter)) return change;
    XmlNode poolBefore = before.find(poolPath);
    XmlNode poolAfter = after.find(poolPath);
    if (!poolBefore || !poolAfter) return change;
    return countByKey(format, before, poolBefore, after, poolAfter);
}

}  // namespace cobranth
