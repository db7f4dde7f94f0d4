/*
 * Walks an XML document for the state pools of one format and hands each to a sink as a display
 * line and a row. The path overload opens the file and passes the document on to the other
 * overload, which clears the sink, finds the pool table under the schema's parent path and goes
 * through its children in order. Counting for both formats repeats that walk on one open document.
 */
#include "pool/loadPoolCatalogue.h"

#include <string>

#include "pool/PoolSchema.h"
#include "xml/XmlDocument.h"

namespace cobranth {

namespace {

// "ID：" and "状态池" in GBK; the list shows the file's own bytes.
constexpr const char* kIdLabel = "ID\xA3\xBA";
constexpr const char* kStatePoolLabel = "\xD7\xB4\xCC\xAC\xB3\xD8";

}  // namespace

std::string poolDisplayLine(const std::string& poolId, const std::string& caption) {
    std::string line = kIdLabel;
    line += poolId;
    line += '\t';
    line += kStatePoolLabel;
    line += ' ';
    line += caption;
    return line;
}

XmlError loadPoolCatalogue(const std::filesystem::path& file, PoolSink& sink, PoolFormat format,
                           std::function<void(double)> whileReading) {
    XmlDocument doc;
    // Set before open(), since the parsing it is called from happens there.
    doc.pauseWhileReading(std::move(whileReading));
    // A file that does not open leaves a document where no path is reached,
    // so the walk below finds nothing and the sink is only cleared.
    doc.open(file);
    loadPoolCatalogue(doc, sink, format);
    return doc.lastError();
}

void loadPoolCatalogue(const XmlDocument& doc, PoolSink& sink, PoolFormat format) {
    sink.clear();

    const PoolSchema& schema = poolSchema(format);
    const std::string parent = schema.cellsParentPath;

    int n = 0;
    doc.tryChildCount(parent, n);
    std::string table;
    for (int i = 1; i <= n; ++i) {
        std::string path = parent + "@" + std::to_string(i);
        // The first match wins; a later sibling of the same name is not looked at.
        if (doc.elementNameAt(path) == kPoolTableName) {
            table = std::move(path);
            break;
        }
    }
    if (table.empty()) return;

    int m = 0;
    doc.tryChildCount(table, m);
    for (int p = 1; p <= m; ++p) {
        PoolRow row;
        row.poolPath = table + "/@" + std::to_string(p);
        row.elementName = doc.elementNameAt(row.poolPath);
        doc.getAttribute(row.poolPath, "id", row.poolId);
        doc.getAttribute(row.poolPath, "type", row.poolType);
        doc.getAttribute(row.poolPath, "text", row.caption);
        // Skipped children still use up a position: with state pools at children 1 and 3, rows 1
        // and 2 get paths ending in "/@1" and "/@3".
        if (row.poolType != schema.stateTypeCode) continue;
        // Built before the call, because moving the row empties the strings it reads.
        std::string line = poolDisplayLine(row.poolId, row.caption);
        sink.add(line, std::move(row));
    }
}

PoolFormat otherFormat(PoolFormat format) {
    return format == PoolFormat::TdxStatePool ? PoolFormat::DzhStatePool
                                              : PoolFormat::TdxStatePool;
}

StatePoolsOfBoth countStatePoolsOfBoth(const XmlDocument& document, PoolFormat format) {
    // One catalogue per format, as each load clears its sink.
    PoolCatalogue asFormat, asOther;
    CatalogueFiller fillFormat(asFormat), fillOther(asOther);
    loadPoolCatalogue(document, fillFormat, format);
    loadPoolCatalogue(document, fillOther, otherFormat(format));
    return {asFormat.rowCount(), asOther.rowCount()};
}

}  // namespace cobranth
