#include "merge/appendMembers.h"

#include <vector>

#include "merge/ChildPath.h"
#include "merge/KeyScan.h"
#include "merge/MemberKey.h"
#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

void appendMembers(XmlDocument& target, std::string_view targetPoolPath, int targetCount,
                   const XmlDocument& source, std::string_view sourcePoolPath, int sourceCount,
                   const std::vector<std::string>& attributes, PoolFormat format,
                   const Pause& pause) {
    ChildPath targetChild(targetPoolPath);
    ChildPath sourceChild(sourcePoolPath);
    std::string value;
    for (int b = 1; b <= sourceCount; ++b) {
        target.insertChild(targetPoolPath, kMemberElementName, "");
        std::string_view to = targetChild.at(targetCount + b);
        std::string_view from = sourceChild.at(b);
        for (const std::string& name : attributes) {
            // A failed read leaves the value alone, so start from empty.
            value.clear();
            source.getAttribute(from, name, value);
            target.setAttribute(to, name, value);
        }
        pause();
    }
    if (poolSchema(format).hasLeadingElement &&
        source.elementNameAt(sourceChild.at(1)) != kMemberElementName) {
        // The source's leading element is no member; take its copy out. With
        // no source children the position names nothing and nothing changes.
        target.deleteElement(targetChild.at(targetCount + 1));
    }
}

void removeDuplicateMembers(XmlDocument& target, std::string_view targetPoolPath,
                            PoolFormat format, const Pause& pause) {
    const int n = target.childCount(targetPoolPath);
    if (n <= 1) return;
    MemberKeyList keys = readMemberKeys(target, targetPoolPath, n, format, pause);
    const KeyScan scan(keys);
    // marks[i] is the mark of child i + 1, kept apart from the keys so the
    // scan can set a run of them at once.
    std::vector<unsigned char> marks(keys.size(), 0);
    for (std::size_t c = 0; c + 1 < keys.size(); ++c) {
        if (marks[c] != 0) continue;
        scan.markEqual(c, c + 1, keys.size(), marks.data());
    }
    ChildPath child(targetPoolPath);
    for (int b = n; b >= 1; --b) {
        if (marks[static_cast<std::size_t>(b - 1)] == 1) target.deleteElement(child.at(b));
    }
}

}  // namespace cobranth
