#pragma once
// One stock code with its market, in the forms that lists of codes write it,
// and the keys of a pool member made from it. A market is only ever taken as
// written: never guessed from the digits, since 000001 is a stock in 深圳 and
// an index in 上海, and 北交所 codes start with digits 深圳 codes use too.
#include <optional>
#include <string>
#include <string_view>

#include "pool/PoolFormat.h"

namespace cobranth {

// The value is 通达信's market number ("setcode").
enum class Exchange : int { Shenzhen = 0, Shanghai = 1, Beijing = 2 };

struct StockCode {
    // 通达信's market number: an Exchange's value, or, when `extension`, the
    // number of a market only 通达信 has (31 in "31#00700").
    int tdxMarket = 0;
    bool extension = false;
    std::string code;  // ASCII letters and digits
};

// Why an entry of a list is not a code that can be imported.
enum class CodeRefusal {
    NotACode,            // no form of a code (a header line, a name, ...)
    MarketNotWritten,    // six digits alone
    UnknownMarket,       // a form whose market letters or number are none of ours
    AmbiguousMarket,     // 东方财富's "0.": 深圳 and 北京 alike
    ExtensionMarketDzh,  // "31#00700" for a 大智慧 pool, which has no such market
    IncompleteLine,      // the last line of a UTF-16 list that ends in half a character
};

// The reason in the tool's words: "market not written".
const char* refusalText(CodeRefusal refusal);

// "SZ", "SH", "BJ"; null for an extension market.
const char* marketLetters(const StockCode& code);

// `text` (trimmed already) in one of the forms of a code:
//   1600000     通达信 block line: market digit 0 SZ, 1 SH, 2 BJ, then six digits
//   SH600000    market letters SH, SZ or BJ in any letter case, six digits
//   600000.SH   six digits, ".", market letters
//   17:600000   同花顺: 17 SH, 33 SZ
//   31#00700    a 通达信 extension market's number, "#", its code (通达信 only)
// and six digits alone when `bareCodeMarket` is given (the user's word).
// Sets `why` when it is none of them, or an extension code for `format` 大智慧.
std::optional<StockCode> parseStockCode(std::string_view text, PoolFormat format,
                                        std::optional<Exchange> bareCodeMarket,
                                        CodeRefusal& why);

// The key attributes of a member made from `code`: 通达信 setcode (the market
// number) and code; 大智慧 label (market letters and code). Empty first for
// 大智慧, which has one key.
struct MemberKeyTexts {
    std::string first;
    std::string second;
};
MemberKeyTexts memberKeyTexts(PoolFormat format, const StockCode& code);

// The code a member's key attributes name, when a list can write it so that
// reading the list back gives the same key: 通达信 setcode "0", "1" or "2"
// with six digits, 大智慧 label "SH", "SZ" or "BJ" and six digits, exactly.
std::optional<StockCode> codeOfMemberKey(PoolFormat format, std::string_view first,
                                         std::string_view second);

// The forms a list is written in: "1600000" and "SH600000". The code must be
// one codeOfMemberKey gives.
std::string blockLine(const StockCode& code);
std::string prefixForm(const StockCode& code);

}  // namespace cobranth
