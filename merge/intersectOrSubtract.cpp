#include "merge/intersectOrSubtract.h"

#include "merge/ChildPath.h"
#include "merge/KeyScan.h"
#include "merge/MemberKey.h"
#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

void intersectOrSubtract(XmlDocument& target, std::string_view targetPoolPath, int targetCount,
                         const XmlDocument& source, std::string_view sourcePoolPath,
                         int sourceCount, PoolFormat format, MergeOperation operation,
                         const Pause& pause) {
    if (operation != MergeOperation::Intersection && operation != MergeOperation::Difference) {
        return;
    }
    const bool leadingRule = poolSchema(format).hasLeadingElement;
    MemberKeyList targetKeys = readMemberKeys(target, targetPoolPath, targetCount, format, pause);
    const MemberKeyList sourceKeys =
        readMemberKeys(source, sourcePoolPath, sourceCount, format, pause);

    // A source leading element matches nothing: its record is left out.
    ChildPath sourceChild(sourcePoolPath);
    std::size_t firstSource = 0;
    if (leadingRule && source.elementNameAt(sourceChild.at(1)) != kMemberElementName) {
        firstSource = 1;
    }

    // Both lists in one packed form, so their records compare.
    const bool wide = KeyScan::needsWide(targetKeys) || KeyScan::needsWide(sourceKeys);
    const KeyScan targetScan(targetKeys, wide);
    const KeyScan sourceScan(sourceKeys, wide);
    for (std::size_t c = 0; c < targetKeys.size(); ++c) {
        if (targetScan.findFirst(c, sourceScan, firstSource) != KeyScan::npos) {
            targetKeys[c].mark = 1;
        }
    }

    ChildPath targetChild(targetPoolPath);
    const bool intersection = operation == MergeOperation::Intersection;
    // Both operations drop the target's leading element, whatever it matched.
    if (leadingRule && !targetKeys.empty() &&
        target.elementNameAt(targetChild.at(1)) != kMemberElementName) {
        targetKeys[0].mark = intersection ? 0 : 1;
    }

    const int deleteOn = intersection ? 0 : 1;
    for (int b = targetCount; b >= 1; --b) {
        if (targetKeys[b - 1].mark == deleteOn) target.deleteElement(targetChild.at(b));
    }
}

}  // namespace cobranth
