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
    target.reserveForCopies(targetPool, source, sourcePool, first);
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

bool appendNewMembers(XmlDocument& target, XmlNode targetPool, const XmlDocument& source,
                      XmlNode sourcePool, const std::vector<std::string>& attributes,
                      PoolFormat format, int& added, int& removed, const Pause& pause) {
    added = removed = 0;
    const int targetCount = target.childCount(targetPool);
    const int sourceCount = source.childCount(sourcePool);
    const int first = startsWithLeadingElement(format, source, sourcePool) ? 2 : 1;
    const int members = sourceCount - first + 1;
    // One child or none in the end: nothing can be a duplicate.
    if (targetCount + members <= 1)
        return appendMembers(target, targetPool, source, sourcePool, attributes, format, added,
                             pause);

    // The target's keys, then each copied member's behind them; the index
    // holds the first position of every key, so a key found there is a
    // later duplicate.
    MemberKeys keys = readMemberKeys(target, targetPool, format, pause);
    KeyIndex index(keys, keys.size() + static_cast<std::size_t>(members));
    std::vector<unsigned char> marks(keys.size(), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (index.insert(i) != i) {
            marks[i] = 1;
            ++removed;
        }
    }
    if (removed > 0 && target.deleteMarkedChildren(targetPool, marks) != removed) return false;

    // Room as if every member were new: room never touched takes no memory.
    target.reserveForCopies(targetPool, source, sourcePool, first);
    KeyReader reader(format);
    if (first == 2) pause();  // the leading element's turn, as every child has one
    for (int b = first; b <= sourceCount; ++b) {
        const XmlNode from = source.child(sourcePool, b);
        reader.append(source, from, keys);
        pause();  // the key read
        const std::size_t at = keys.size() - 1;
        if (index.insert(at) != at) {
            keys.removeLast();
        } else {
            const XmlNode to = target.insertChild(targetPool, kMemberElementName, "");
            if (!to ||
                !target.copyAttributes(to, source, from, attributes, OtherAttributes::CopyAfter))
                return false;
            ++added;
        }
        pause();  // the copy's turn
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
