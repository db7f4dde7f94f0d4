#include "merge/appendMembers.h"

#include "merge/KeyIndex.h"
#include "merge/MemberKey.h"
#include "merge/SourceMembers.h"
#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "xml/XmlDocument.h"

namespace cobranth {

bool appendMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                   int& copies, const Pause& pause) {
    copies = static_cast<int>(source.copies.size());
    if (source.leading) pause();  // the leading element's turn, as every child has one
    for (int c = 0; c < copies; ++c) pause();
    return copies == 0 || target.insertCopies(targetPool, source.copies);
}

bool replaceMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                    PoolFormat format, int& removed, int& copies, const Pause& pause) {
    removed = 0;
    copies = static_cast<int>(source.copies.size());
    if (source.leading) pause();  // the leading element's turn, as every child has one
    for (int c = 0; c < copies; ++c) pause();
    // A leading element of the target stays.
    const int first = startsWithLeadingElement(format, target, targetPool) ? 2 : 1;
    removed = target.replaceChildren(targetPool, first, source.copies);
    return removed >= 0;
}

bool appendNewMembers(XmlDocument& target, XmlNode targetPool, SourceMembers& source,
                      PoolFormat format, int& added, int& removed, const Pause& pause) {
    added = removed = 0;
    const int targetCount = target.childCount(targetPool);
    const std::size_t members = source.copies.size();
    // One child or none in the end: nothing can be a duplicate.
    if (static_cast<std::size_t>(targetCount) + members <= 1)
        return appendMembers(target, targetPool, source, added, pause);

    // The target's keys, then each source member's behind them; the index
    // holds the first position of every key, so a key found there is a
    // later duplicate. Keys and index go before the copies take their room.
    std::vector<unsigned char> leaveOut(members, 0);
    {
        const std::size_t firstKey = source.leading ? 1 : 0;
        MemberKeys keys = readMemberKeys(target, targetPool, format, pause, members);
        const std::size_t own = keys.size();
        keys.appendFrom(source.keys, firstKey);
        source.keys = MemberKeys();  // copied: its memory goes before the index takes its own
        KeyIndex index(keys, keys.size());
        std::vector<unsigned char> marks(own, 0);
        index.insertEach(0, own, [&](std::size_t i, std::size_t held) {
            if (held != i) {
                marks[i] = 1;
                ++removed;
            }
        });
        if (removed > 0 && target.deleteMarkedChildren(targetPool, marks) != removed)
            return false;

        if (source.leading) pause();  // the leading element's turn, as every child has one
        index.insertEach(own, keys.size(), [&](std::size_t i, std::size_t held) {
            pause();  // the key read
            if (held != i) {
                leaveOut[i - own] = 1;
            } else {
                ++added;
            }
            pause();  // the copy's turn
        });
    }
    return added == 0 || target.insertCopies(targetPool, source.copies, leaveOut);
}

bool appendMembers(XmlDocument& target, XmlNode targetPool, const XmlDocument& source,
                   XmlNode sourcePool, PoolFormat format, int& copies, const Pause& pause) {
    copies = 0;
    SourceMembers members(format);
    return takeSourceMembers(source, sourcePool, format, MergeOperation::Overwrite, members) &&
           appendMembers(target, targetPool, members, copies, pause);
}

bool appendNewMembers(XmlDocument& target, XmlNode targetPool, const XmlDocument& source,
                      XmlNode sourcePool, PoolFormat format, int& added, int& removed,
                      const Pause& pause) {
    added = removed = 0;
    SourceMembers members(format);
    return takeSourceMembers(source, sourcePool, format, MergeOperation::Append, members) &&
           appendNewMembers(target, targetPool, members, format, added, removed, pause);
}

bool removeDuplicateMembers(XmlDocument& target, XmlNode targetPool, PoolFormat format,
                            std::vector<unsigned char>& marks, const Pause& pause) {
    const int n = target.childCount(targetPool);
    marks.assign(static_cast<std::size_t>(n), 0);
    if (n <= 1) return true;
    const MemberKeys keys = readMemberKeys(target, targetPool, format, pause);
    KeyIndex index(keys);
    int duplicates = 0;
    index.insertEach(0, keys.size(), [&](std::size_t i, std::size_t held) {
        if (held != i) {
            marks[i] = 1;
            ++duplicates;
        }
    });
    return duplicates == 0 || target.deleteMarkedChildren(targetPool, marks) == duplicates;
}

}  // namespace cobranth
