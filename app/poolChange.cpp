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
    MemberKeys keysBefore = readMemberKeys(before, poolBefore, format);
    MemberKeys keysAfter = readMemberKeys(source, sourcePool, format);
    std::size_t firstBefore = startsWithLeadingElement(format, before, poolBefore) ? 1 : 0;
    std::size_t firstAfter = startsWithLeadingElement(format, source, sourcePool) ? 1 : 0;
    change.added = membersMissingFrom(keysAfter, firstAfter, keysBefore, firstBefore);
    change.removed = membersMissingFrom(keysBefore, firstBefore, keysAfter, firstAfter);
    return change;
}

}  // namespace cobranth
