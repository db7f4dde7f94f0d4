#include "codelist/CodeListPool.h"

#include <string>

#include "pool/PoolSchema.h"
#include "pool/loadPoolCatalogue.h"

namespace cobranth {

namespace {

// The smallest file of each layout with one state pool of the format.
const char* skeleton(PoolFormat format) {
    return format == PoolFormat::DzhStatePool
               ? "<list><cells><pool id=\"1\" type=\"200\" text=\"\"/></cells></list>"
               : "<list><codes><cells><pool id=\"1\" type=\"8\" text=\"\"/></cells></codes></list>";
}

}  // namespace

bool buildCodeListPool(PoolFormat format, const CodeList& list, CodeListPool& pool) {
    pool.members = 0;
    pool.row = PoolRow{};
    if (!pool.document.openBytes(skeleton(format))) return false;
    // The row comes from the loader itself, so the merge's check that the
    // row still describes its pool holds by construction.
    PoolCatalogue catalogue;
    CatalogueFiller filler(catalogue);
    loadPoolCatalogue(pool.document, filler, format);
    if (catalogue.rowCount() != 1) return false;
    pool.row = catalogue.row(1);

    const PoolSchema& schema = poolSchema(format);
    const std::string firstKey = schema.firstKeyAttribute;
    const XmlNode poolNode = pool.document.find(pool.row.poolPath);
    for (const ListedCode& listed : list.codes) {
        const MemberKeyTexts key = memberKeyTexts(format, listed.code);
        const XmlNode member = pool.document.insertChild(poolNode, kMemberElementName, "");
        if (!member) return false;
        if (!firstKey.empty() && !pool.document.setAttribute(member, firstKey, key.first)) {
            return false;
        }
        if (!pool.document.setAttribute(member, schema.secondKeyAttribute, key.second)) {
            return false;
        }
        ++pool.members;
    }
    return true;
}

}  // namespace cobranth
