#pragma once
// The identity of one child of a pool, by which append, intersection and
// difference decide that two members are the same stock.
#include <string>
#include <string_view>
#include <vector>

#include "pool/Pause.h"
#include "pool/PoolFormat.h"

namespace cobranth {

class XmlDocument;

struct MemberKey {
    std::string firstKey;   // TdxStatePool "setcode"; DzhStatePool always empty
    std::string secondKey;  // TdxStatePool "code"; DzhStatePool "label"
    int mark = 0;           // 0 or 1; each operation says what 1 means
};

// Both texts equal byte for byte (an empty text equals only an empty text);
// mark takes no part. std::string equality tests the lengths first.
inline bool sameKey(const MemberKey& a, const MemberKey& b) {
    return a.secondKey == b.secondKey && a.firstKey == b.firstKey;
}
inline bool operator==(const MemberKey& a, const MemberKey& b) { return sameKey(a, b); }
inline bool operator!=(const MemberKey& a, const MemberKey& b) { return !sameKey(a, b); }

// Key list of a pool: element i-1 holds the key of child i (positions from 1).
using MemberKeyList = std::vector<MemberKey>;

// Keys of children 1 to childCount of the pool at poolPath, every child
// whatever its name; a missing child or attribute leaves its text empty.
// Pauses once per child read.
MemberKeyList readMemberKeys(const XmlDocument& document, std::string_view poolPath, int childCount,
                             PoolFormat format, const Pause& pause = {});

}  // namespace cobranth
