#include "pool/countPoolMembers.h"

#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

int countPoolMembers(PoolFormat format, const std::filesystem::path& file,
                     const std::string& poolPath) {
    XmlDocument doc;
    // Not examined: a file that does not open reaches no path, and counts 0.
    doc.open(file);
    return countPoolMembers(format, doc, poolPath);
}

int countPoolMembers(PoolFormat format, const XmlDocument& doc, const std::string& poolPath) {
    return countPoolMembers(format, doc, doc.find(poolPath + "/"));
}

int countPoolMembers(PoolFormat format, const XmlDocument& doc, XmlNode pool) {
    // A value that is no format has no pools, so none of its pools has members.
    if (*poolSchema(format).cellsParentPath == '\0') return 0;
    const int c = doc.childCount(pool);
    return startsWithLeadingElement(format, doc, pool) ? c - 1 : c;
}

bool startsWithLeadingElement(PoolFormat format, const XmlDocument& doc, XmlNode pool) {
    if (!poolSchema(format).hasLeadingElement) return false;
    // Only the first child is tested, by its exact name.
    const XmlNode first = doc.child(pool, 1);
    return first && doc.elementName(first) != kMemberElementName;
}

}  // namespace cobranth
