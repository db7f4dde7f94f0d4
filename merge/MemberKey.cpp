#include "merge/MemberKey.h"

#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

KeyReader::KeyReader(PoolFormat format)
    : firstName_(poolSchema(format).firstKeyAttribute),
      secondName_(poolSchema(format).secondKeyAttribute) {}

void KeyReader::append(const XmlDocument& document, XmlNode child, MemberKeys& keys) {
    // A failed read leaves the text alone, so each starts empty; a format
    // without a first key (DzhStatePool) keeps it empty.
    first_.clear();
    second_.clear();
    if (!firstName_.empty()) document.getAttribute(child, firstName_, first_);
    if (!secondName_.empty()) document.getAttribute(child, secondName_, second_);
    keys.append(first_, second_);
}

MemberKeys readMemberKeys(const XmlDocument& document, XmlNode pool, PoolFormat format,
                          const Pause& pause) {
    KeyReader reader(format);
    const int n = document.childCount(pool);
    MemberKeys keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        reader.append(document, document.child(pool, i), keys);
        pause();
    }
    return keys;
}

}  // namespace cobranth
