#pragma once
// A list of stock codes kept outside the pool files: a 自选股 block (.blk), a
// screener's or a spreadsheet's text (.txt, .csv), one entry a line. Every
// line that is neither an importable code, blank nor a "#" comment is kept
// aside with its number and why, so the user hears of each one.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codelist/StockCode.h"
#include "file/AtomicFile.h"
#include "pool/PoolFormat.h"

namespace cobranth {

// .blk, .txt or .csv in any letter case.
bool isCodeListFile(const std::filesystem::path& file);
// .blk in any letter case: a 通达信 自选股 block, which may also be a target.
bool isBlockFile(const std::filesystem::path& file);

struct CodeListOptions {
    PoolFormat format = PoolFormat::TdxStatePool;  // the pools the codes go into
    std::optional<Exchange> bareCodeMarket;        // the market of six digits alone
    bool csv = false;                              // fields separated by ","
};

struct ListedCode {
    std::size_t line = 0;  // from 1
    StockCode code;
};

struct SkippedLine {
    std::size_t line = 0;  // from 1
    std::string text;      // the entry as read, UTF-8; over 80 characters: the first 80 and "…"
    CodeRefusal why = CodeRefusal::NotACode;
};

struct CodeList {
    std::vector<ListedCode> codes;  // in the list's order, repeats kept
    std::vector<SkippedLine> skipped;
    std::string encoding;  // what the bytes were read as: "UTF-8", "UTF-16LE", "UTF-16BE", "GBK"
};

// The text of a list's bytes in UTF-8: a byte-order mark (UTF-8, UTF-16 in
// either order) decides; bytes without one are UTF-8 or GBK by the rule for
// undeclared bytes. What does not decode becomes U+FFFD. Sets `encoding`.
std::string codeListText(std::string_view bytes, std::string& encoding);

// The entries of a list's bytes. Lines end in LF, CR LF or CR. An entry is
// the line's text before its first tab (and, in a .csv, before its first
// comma; a field in double quotes is taken without them), blanks around it
// trimmed. Blank lines and lines whose text starts with "#" are skipped
// without a word. A UTF-16 list with an odd number of bytes was cut short:
// its last line, whatever it holds, is skipped as IncompleteLine.
CodeList parseCodeList(std::string_view bytes, const CodeListOptions& options);

// The largest list read: far beyond any list of stocks.
inline constexpr std::size_t kMaxCodeListBytes = std::size_t{64} << 20;

// Reads `file` whole and parses it; `options.csv` is set from its extension.
// False (list untouched) when the file cannot be read; `error` says why.
bool readCodeList(const std::filesystem::path& file, CodeListOptions options, CodeList& list,
                  FileError* error = nullptr);

}  // namespace cobranth
