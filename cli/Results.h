#pragma once
// What each command prints when it succeeds: a tab-separated listing (texts
// in UTF-8, one line per item, see oneLine) or, with --json, JSON.
#include <ostream>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "codelist/StockCode.h"

#include "merge/mergePools.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"
#include "text/Gb18030.h"
#include "xml/XmlDocument.h"

namespace cobranth::cli {

// The file's texts are decoded through `decoder`, the command's one converter.

// Listing: ROW, pool path, id, caption. JSON: an array of objects with row,
// id, type, caption, element and path.
void printPools(std::ostream& out, const PoolCatalogue& catalogue, bool json,
                text::Gb18030Decoder& decoder);

// The number, or {"count": N}.
void printCount(std::ostream& out, int count, bool json);

// The members of the pool at `poolPath` as countPoolMembers counts them (a
// leading element is none): one line each with the format's member
// attributes in memberAttributeList's order, empty where a member has none;
// or an array of objects named by those attributes, null where it has none.
void printMembers(std::ostream& out, PoolFormat format, const XmlDocument& document,
                  const std::string& poolPath, bool json, text::Gb18030Decoder& decoder);

// A merge that was saved prints the count after it; a dry run prints
// before, after, added and removed, one name and number a line. JSON, in
// both cases: {"before", "after", "added", "removed", "repeats_before",
// "repeats_after", "saved"}. Added and removed count stocks, not lines.
void printMerge(std::ostream& out, const MergeOutcome& result, bool json);

// Export: the codes in `form`, one a line: blk "1600000" ending in CR LF,
// prefix "SH600000"; or a JSON array of {"market": "SH", "code": "600000"}.
// Every code must be one codeOfMemberKey gives.
void printCodes(std::ostream& out, const std::vector<StockCode>& codes, ExportForm form);

}  // namespace cobranth::cli
