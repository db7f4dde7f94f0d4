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
    const PoolSchema& schema = poolSchema(format);
    // A value that is no format has no pools, so none of its pools has members.
    if (*schema.cellsParentPath == '\0') return 0;
    int c = 0;
    doc.tryChildCount(poolPath + "/", c);
    // Only the first child is tested; an empty name (unreachable) is not "stk" either.
    if (c > 0 && schema.hasLeadingElement &&
        doc.elementNameAt(poolPath + "/@1") != kMemberElementName) {
        c -= 1;
    }
    return c;
}

}  // namespace cobranth
