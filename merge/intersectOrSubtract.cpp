/*
 * Deletes target members according to whether their key occurs in the source pool. The source keys
 * arrive already read, while the target's are read here; removeByKeys indexes the source keys,
 * looks up each target key and deletes the marked children in one call. An operation other than
 * Intersection or Difference returns true with removed at 0 and the target unchanged.
 */
#include "merge/intersectOrSubtract.h"

#include <vector>

#include "merge/KeyIndex.h"
#include "merge/MemberKey.h"
#include "pool/countPoolMembers.h"
#include "xml/XmlDocument.h"

namespace cobranth {

namespace {

bool removeByKeys(XmlDocument& target, XmlNode targetPool, const MemberKeys& targetKeys,
                  const MemberKeys& sourceKeys, bool sourceLeading, PoolFormat format,
                  MergeOperation operation, int& removed) {
    // A source leading element matches nothing: its key stays out of the index.
    KeyIndex sourceIndex(sourceKeys);
    const std::size_t firstSource = sourceLeading ? 1 : 0;
    sourceIndex.insertEach(firstSource, sourceKeys.size(), [](std::size_t, std::size_t) {});

    const bool intersection = operation == MergeOperation::Intersection;
    std::vector<unsigned char> marks(targetKeys.size(), 0);  // 1: the child goes
    sourceIndex.findEach(targetKeys, 0, targetKeys.size(), [&](std::size_t c, std::size_t found) {
        // Intersection marks the keys not found, Difference those found: target A B C against
        // source B D gives 1 0 1 and 0 1 0.
        marks[c] = (found != KeyIndex::npos) != intersection;
    });
    // Both operations drop the target's leading element, whatever it matched.
    const bool leading = startsWithLeadingElement(format, target, targetPool);
    if (leading) marks[0] = 1;

    int deleted = 0;
    for (unsigned char mark : marks) deleted += mark;
    if (deleted > 0 && target.deleteMarkedChildren(targetPool, marks) != deleted) return false;
    // The leading element goes but is not a member: when 3 children are deleted with it among
    // them, removed is 2.
    removed = leading ? deleted - 1 : deleted;
    return true;
}

}  // namespace

bool intersectOrSubtractKeys(XmlDocument& target, XmlNode targetPool,
                             const MemberKeys& sourceKeys, bool sourceLeading, PoolFormat format,
                             MergeOperation operation, int& removed, const Pause& pause) {
    removed = 0;
    if (operation != MergeOperation::Intersection && operation != MergeOperation::Difference) {
        return true;
    }
    const MemberKeys targetKeys = readMemberKeys(target, targetPool, format, pause);
    for (std::size_t j = 0; j < sourceKeys.size(); ++j) pause();
    return removeByKeys(target, targetPool, targetKeys, sourceKeys, sourceLeading, format,
                        operation, removed);
}

}  // namespace cobranth
