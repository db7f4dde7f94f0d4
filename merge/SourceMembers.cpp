/*
 * Takes from one source pool only what the operation needs: keys for all but an overwrite, copies
 * for overwrite and append, and prints for an overwrite alone. Intersection and difference stop
 * after the keys and copy nothing.
 */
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
        const bool overwrite = operation == MergeOperation::Overwrite;
        // Keys include a leading element but copies skip it, so their indexes differ: a pool of
        // five children that starts with one gives five keys and four copies, and copy 0 belongs
        // to key 1.
        if (!overwrite) members.keys = readMemberKeys(source, pool, format);
        if (overwrite || operation == MergeOperation::Append) {
            const int first = members.leading ? 2 : 1;
            members.copies.reserveFor(source, pool, first);
            // An overwrite counts its change by prints of the keys alone,
            // each taken while its member is at hand for the copy.
            KeyReader reader(format);
            if (overwrite && members.children >= first)
                members.prints.reserve(static_cast<std::size_t>(members.children - first + 1));
            for (int i = first; i <= members.children; ++i) {
                const XmlNode member = source.child(pool, i);
                if (!members.copies.add(source, member)) return false;
                if (overwrite) members.prints.push_back(reader.print(source, member));
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        // What was filled before stays in `members`, so after false it may be partial.
        return false;
    }
}

}  // namespace cobranth
