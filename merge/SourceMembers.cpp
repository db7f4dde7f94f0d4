#include "merge/SourceMembers.h"

#include <new>

#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"
#include "xml/XmlDocument.h"

namespace cobranth {

SourceMembers::SourceMembers(PoolFormat format)
    : copies(kMemberElementName, memberAttributeList(format), OtherAttributes::CopyAfter) {}

bool takeSourceMembers(const XmlDocument& source, XmlNode pool, PoolFormat format,
                       MergeOperation operation, SourceMembers& members) {
    try {
        members.children = source.childCount(pool);
        members.leading = startsWithLeadingElement(format, source, pool);
        // An overwrite counts its change by prints of the keys alone.
        if (operation == MergeOperation::Overwrite)
            members.prints = readStockPrints(source, pool, format, members.leading ? 2 : 1);
        else
            members.keys = readMemberKeys(source, pool, format);
        if (operation == MergeOperation::Overwrite || operation == MergeOperation::Append) {
            const int first = members.leading ? 2 : 1;
            members.copies.reserveFor(source, pool, first);
            for (int i = first; i <= members.children; ++i) {
                if (!members.copies.add(source, source.child(pool, i))) return false;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace cobranth
