#include "merge/MemberKey.h"

#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

MemberKeys readMemberKeys(const XmlDocument& document, XmlNode pool, PoolFormat format,
                          const Pause& pause) {
    const PoolSchema& schema = poolSchema(format);
    const std::string_view firstName = schema.firstKeyAttribute;
    const std::string_view secondName = schema.secondKeyAttribute;
    const int n = document.childCount(pool);
    MemberKeys keys;
    keys.reserve(static_cast<std::size_t>(n));
    std::string first, second;
    for (int i = 1; i <= n; ++i) {
        const XmlNode child = document.child(pool, i);
        // A failed read leaves the text alone, so each starts empty; a format
        // without a first key (DzhStatePool) keeps it empty.
        first.clear();
        second.clear();
        if (!firstName.empty()) document.getAttribute(child, firstName, first);
        if (!secondName.empty()) document.getAttribute(child, secondName, second);
        keys.append(first, second);
        pause();
    }
    return keys;
}

}  // namespace cobranth
