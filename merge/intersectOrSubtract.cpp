#include "merge/intersectOrSubtract.h"

#include <vector>

#include "merge/KeyIndex.h"
#include "merge/MemberKey.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "xml/XmlDocument.h"

namespace cobranth {

namespace {

bool removeByKeys(XmlDocument& target, XmlNode targetPool, const MemberKeys& targetKeys,
                  const MemberKeys& sourceKeys, bool sourceLeading, PoolFormat format,
                  MergeOperation operation, PoolChange& change) {
    const bool intersection = operation == MergeOperation::Intersection;
    std::vector<unsigned char> marks(targetKeys.size(), 0);  // 1: the child goes
    // Where each target key was found among the source's, for the count.
    std::vector<std::uint32_t> matchedAt(targetKeys.size(), kUnmatched);
    {
        // A source leading element matches nothing: its key stays out of the
        // index. The index goes before the count takes its own.
        KeyIndex sourceIndex(sourceKeys);
        const std::size_t firstSource = sourceLeading ? 1 : 0;
        sourceIndex.insertEach(firstSource, sourceKeys.size(), [](std::size_t, std::size_t) {});
        sourceIndex.findEach(targetKeys, 0, targetKeys.size(),
                             [&](std::size_t c, std::size_t found) {
                                 marks[c] = (found != KeyIndex::npos) != intersection;
                                 if (found != KeyIndex::npos)
                                     matchedAt[c] = static_cast<std::uint32_t>(found);
                             });
    }
    // Both operations drop the target's leading element, whatever it matched.
    const bool leading = startsWithLeadingElement(format, target, targetPool);
    if (leading) marks[0] = 1;

    int deleted = 0;
    std::size_t firstKept = kNoLeading;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        deleted += marks[i];
        if (!marks[i] && firstKept == kNoLeading) firstKept = i;
    }
    // The first child left leads the pool when the layout says so.
    std::size_t newLeading = kNoLeading;
    if (firstKept != kNoLeading && poolSchema(format).hasLeadingElement &&
        target.elementName(target.child(targetPool, static_cast<int>(firstKept) + 1)) !=
            kMemberElementName)
        newLeading = firstKept;
    change = changeByDeletion(targetKeys, leading ? 1 : 0, marks, newLeading, matchedAt,
                              sourceKeys.size());
    return deleted == 0 || target.deleteMarkedChildren(targetPool, marks) == deleted;
}

}  // namespace

bool intersectOrSubtractKeys(XmlDocument& target, XmlNode targetPool,
                             const MemberKeys& sourceKeys, bool sourceLeading, PoolFormat format,
                             MergeOperation operation, PoolChange& change,
                             const Pause& pause, bool foldStockLabels) {
    change = PoolChange{};
    if (operation != MergeOperation::Intersection && operation != MergeOperation::Difference) {
        return true;
    }
    MemberKeys targetKeys = readMemberKeys(target, targetPool, format, pause);
    if (foldStockLabels) targetKeys.foldStockLabels();
    for (std::size_t j = 0; j < sourceKeys.size(); ++j) pause();
    return removeByKeys(target, targetPool, targetKeys, sourceKeys, sourceLeading, format,
                        operation, change);
}

}  // namespace cobranth
