/*
 * Empties a pool by marking its children for deletion, except a leading element, and then checks
 * that as many went as were marked.
 */
#include "merge/clearPoolMembers.h"

#include <vector>

#include "pool/countPoolMembers.h"
#include "xml/XmlDocument.h"

namespace cobranth {

bool clearPoolMembers(XmlDocument& document, XmlNode pool, PoolFormat format, int& removed) {
    const int n = document.childCount(pool);
    std::vector<unsigned char> marks(static_cast<std::size_t>(n), 1);
    if (n > 0 && startsWithLeadingElement(format, document, pool)) marks[0] = 0;
    // A pool of only a leading element expects 0 and skips the deletion.
    const int expected = n > 0 && marks[0] == 0 ? n - 1 : n;
    removed = expected == 0 ? 0 : document.deleteMarkedChildren(pool, marks);
    return removed == expected;
}

}  // namespace cobranth
