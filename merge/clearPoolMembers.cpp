#include "merge/clearPoolMembers.h"

#include "merge/ChildPath.h"
#include "pool/PoolSchema.h"
#include "pool/existsEntry.h"
#include "xml/XmlDocument.h"

namespace cobranth {

void clearPoolMembers(XmlDocument& document, std::string_view poolPath, PoolFormat format) {
    const int n = document.childCount(poolPath);
    if (n == 0) return;
    ChildPath child(poolPath);
    if (poolSchema(format).hasLeadingElement) {
        for (int m = n; m >= 2; --m) document.deleteElement(child.at(m));
        // Only a first child named "stk" is a member; any other is the leading element.
        std::string_view first = child.at(1);
        if (document.elementNameAt(first) == kMemberElementName) document.deleteElement(first);
    } else {
        for (int m = n; m >= 1; --m) document.deleteElement(child.at(m));
    }
}

bool clearPoolMembers(PoolFormat format, const PoolRow& target) {
    const std::filesystem::path file = target.filePath;
    const std::string poolPath = target.poolPath;
    if (!existsEntry(file)) return false;
    XmlDocument document;
    document.open(file);
    if (document.childCount(poolPath) > 0) {
        clearPoolMembers(document, poolPath, format);
        document.save(file);
    }
    document.close();
    return true;
}

}  // namespace cobranth
