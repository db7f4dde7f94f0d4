/*
 * Starts from an empty pool of the target format and appends one element for each source member
 * that transferMember can convert. A refused member adds no element: its place, keys and reason
 * are recorded and the walk goes on. A false result can leave `made` and `leftOut` partly filled.
 */
#include "merge/TransferredPool.h"

#include <new>
#include <optional>

#include "pool/PoolSchema.h"
#include "pool/countPoolMembers.h"

namespace cobranth {

namespace {

std::string keysOf(PoolFormat format, const XmlDocument& document, XmlNode member) {
    const PoolSchema& schema = poolSchema(format);
    std::string first, second;
    document.getAttribute(member, schema.secondKeyAttribute, second);
    // An empty attribute name means the format has no first key, so the second is named alone.
    if (!*schema.firstKeyAttribute) return std::string(schema.secondKeyAttribute) + " " + second;
    document.getAttribute(member, schema.firstKeyAttribute, first);
    return std::string(schema.firstKeyAttribute) + " " + first + ", " +
           schema.secondKeyAttribute + " " + second;
}

}  // namespace

bool buildTransferredPool(const XmlDocument& source, XmlNode pool, PoolFormat from, PoolFormat to,
                          CodeListPool& made, std::vector<LeftOutMember>& leftOut) {
    try {
        if (!buildCodeListPool(to, CodeList{}, made)) return false;
        const XmlNode into = made.document.find(made.row.poolPath);
        const std::vector<std::string> names = memberAttributeList(to);
        const int children = source.childCount(pool);
        const int first = startsWithLeadingElement(from, source, pool) ? 2 : 1;
        for (int i = first; i <= children; ++i) {
            const XmlNode member = source.child(pool, i);
            // A failed read gives nullopt, which keeps it distinct from an attribute that is
            // present but empty.
            const MemberAttributeLookup lookup =
                [&](std::string_view name) -> std::optional<std::string> {
                std::string value;
                if (!source.getAttribute(member, name, value)) return std::nullopt;
                return value;
            };
            TransferRefusal why = TransferRefusal::UnknownFormat;
            const auto values = transferMember(from, to, lookup, why);
            if (!values) {
                // Places count members, not children: after a leading element `first` is 2, so
                // child 5 is reported as member 4.
                leftOut.push_back({i - first + 1, keysOf(from, source, member), why});
                continue;
            }
            const XmlNode copy = made.document.insertChild(into, kMemberElementName, "");
            if (!copy) return false;
            // Names and values pair by position, so transferMember must return them in the order
            // of memberAttributeList(to).
            for (std::size_t a = 0; a < names.size(); ++a) {
                if (!made.document.setAttribute(copy, names[a], (*values)[a])) return false;
            }
            ++made.members;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace cobranth
