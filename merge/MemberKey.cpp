#include "merge/MemberKey.h"

#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

KeyReader::KeyReader(PoolFormat format) {
    const PoolSchema& schema = poolSchema(format);
    hasFirst_ = !std::string_view(schema.firstKeyAttribute).empty();
    if (hasFirst_) names_.emplace_back(schema.firstKeyAttribute);
    names_.emplace_back(schema.secondKeyAttribute);
}

void KeyReader::append(const XmlDocument& document, XmlNode child, MemberKeys& keys) {
    // A missing attribute reads as empty; a format without a first key
    // (DzhStatePool) keeps it empty. Members mostly start with their key,
    // written plain: read then in one step.
    if (!document.getLeadingAttributeViews(child, names_, values_))
        document.getAttributeViews(child, names_, values_, decoded_, found_);
    keys.append(hasFirst_ ? values_[0] : std::string_view(), values_.back());
}

MemberKeys readMemberKeys(const XmlDocument& document, XmlNode pool, PoolFormat format,
                          const Pause& pause, std::size_t extra) {
    KeyReader reader(format);
    const int n = document.childCount(pool);
    MemberKeys keys;
    keys.reserve(static_cast<std::size_t>(n) + extra);
    for (int i = 1; i <= n; ++i) {
        reader.append(document, document.child(pool, i), keys);
        pause();
    }
    return keys;
}

}  // namespace cobranth
