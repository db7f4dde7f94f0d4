#pragma once
// What a run needs of the source pool, taken from its document before the
// target is read: the source can be closed first, so the two documents are
// never held whole at once.
#include <cstdint>
#include <vector>

#include "merge/MemberKey.h"
#include "merge/MergeOperation.h"
#include "pool/PoolFormat.h"
#include "xml/XmlCopies.h"

namespace cobranth {

class XmlDocument;
class XmlNode;

struct SourceMembers {
    explicit SourceMembers(PoolFormat format);

    int children = 0;      // the pool's children, a leading element too
    bool leading = false;  // the pool starts with a TdxStatePool leading element
    // Append, Intersection and Difference: the key of every child, in order.
    MemberKeys keys;
    // Overwrite: the stockPrint of every member's key, in order.
    std::vector<std::uint64_t> prints;
    // Overwrite and Append: a copy of every member (not a leading element),
    // as appendMembers makes them.
    XmlCopies copies;
};

// Fills `members` from `pool` of `source` with what `operation` needs.
// False when it does not fit in memory.
bool takeSourceMembers(const XmlDocument& source, XmlNode pool, PoolFormat format,
                       MergeOperation operation, SourceMembers& members);

}  // namespace cobranth
