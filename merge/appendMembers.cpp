#include "merge/appendMembers.h"

#include "merge/KeyIndex.h"
#include "merge/MemberKey.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "xml/XmlDocument.h"

namespace cobranth {

bool appendMembers(XmlDocument& target, XmlNode targetPool, const XmlDocument& source,
                   XmlNode sourcePool, const std::vector<std::string>& attributes,
                   PoolFormat format, int& copies, const Pause& pause) {
    copies = 0;
    const int n = source.childCount(sourcePool);
    const int first = startsWithLeadingElement(format, source, sourcePool) ? 2 : 1;
    if (first == 2) pause();  // the leading element's turn, as every child has one
    for (int b = first; b <= n; ++b) {
        const XmlNode from = source.child(sourcePool, b);
        const XmlNode to = target.insertChild(targetPool, kMemberElementName, "");
        if (!to) return false;
        ++copies;
        if (!target.copyAttributes(to, source, from, attributes, OtherAttributes::CopyAfter))
            return false;
        pause();
    }
    return true;
}

bool removeDuplicateMembers(XmlDocument& target, XmlNode targetPool, PoolFormat format,
                            std::vector<unsigned char>& marks, const Pause& pause) {
    const int n = target.childCount(targetPool);
    marks.assign(static_cast<std::size_t>(n), 0);
    if (n <= 1) return true;
    const MemberKeys keys = readMemberKeys(target, targetPool, format, pause);
    KeyIndex index(keys);
    int duplicates = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (index.insert(i) != i) {
            marks[i] = 1;
            ++duplicates;
        }
    }
    return duplicates == 0 || target.deleteMarkedChildren(targetPool, marks) == duplicates;
}

}  // namespace cobranth
