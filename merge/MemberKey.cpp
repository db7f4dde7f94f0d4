#include "merge/MemberKey.h"

#include "merge/ChildPath.h"
#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

MemberKeyList readMemberKeys(const XmlDocument& document, std::string_view poolPath, int childCount,
                             PoolFormat format, const Pause& pause) {
    MemberKeyList keys(childCount > 0 ? static_cast<std::size_t>(childCount) : 0);
    const PoolSchema& schema = poolSchema(format);
    const std::string_view first = schema.firstKeyAttribute ? schema.firstKeyAttribute : "";
    const std::string_view second = schema.secondKeyAttribute ? schema.secondKeyAttribute : "";
    ChildPath child(poolPath);
    for (int i = 1; i <= childCount; ++i) {
        MemberKey& key = keys[static_cast<std::size_t>(i - 1)];
        std::string_view path = child.at(i);
        // A format without a first key (DzhStatePool) keeps it empty.
        if (!first.empty()) document.getAttribute(path, first, key.firstKey);
        if (!second.empty()) document.getAttribute(path, second, key.secondKey);
        pause();
    }
    return keys;
}

}  // namespace cobranth
