#pragma once
// A pool member moved from one format into the other: 通达信 setcode and code
// become 大智慧's label and back, the time the stock entered the pool moves
// between 通达信's indate and intime (China Standard Time) and 大智慧's t
// (seconds since 1970-01-01 00:00 UTC), and the price it entered at between
// inprice and p. What the programs work out while they run (income, now,
// ...) has no counterpart and is left empty, as in a member made from a code.
//
// Times are read only in the forms below; any other value gives the other
// side no time (empty texts) rather than a wrong one:
//   indate  8 digits, a real calendar date from 19700101 on
//   intime  HHMMSS as a number, leading zeros left out (3645 is 00:36:45);
//           empty or missing is midnight
//   t       1 to 10 digits; "0" is no time
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pool/PoolFormat.h"

namespace cobranth {

// Why a member cannot be moved into the other format.
enum class TransferRefusal {
    MarketWithoutLabel,  // 通达信 setcode other than "0", "1", "2" (an extension market)
    CodeNotSixDigits,    // 通达信 code
    LabelNotTdx,         // 大智慧 label other than SH, SZ or BJ and six digits
    UnknownFormat,       // a PoolFormat value that is neither format
    NoBlockLine,         // a stock a 自选股 block line cannot name (market 0, 1 or 2, six digits)
};

// The reason in the tool's words: "market has no dzh label".
const char* refusalText(TransferRefusal refusal);

// A source member's attribute by name; nothing when the member lacks it.
using MemberAttributeLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The member `source` of a `from` pool made for a `to` pool: its values in
// memberAttributeList(to) order, every listed attribute present, others
// dropped. Within one format the listed attributes are copied as they are
// (a missing one empty). Nothing, with `why` set, when its stock has no
// place in the other format.
std::optional<std::vector<std::string>> transferMember(PoolFormat from, PoolFormat to,
                                                       const MemberAttributeLookup& source,
                                                       TransferRefusal& why);

// t of the moment `indate` `intime` in China Standard Time; empty when either
// is not in its form or the moment is not after 1970-01-01 00:00:00 UTC and
// within 10 digits of seconds.
std::string tdxTimeToDzh(std::string_view indate, std::string_view intime);

struct TdxTime {
    std::string indate;  // YYYYMMDD
    std::string intime;  // HHMMSS without leading zeros, "0" at midnight
};
// indate and intime of `t` in China Standard Time; both empty when `t` is
// not in its form.
TdxTime dzhTimeToTdx(std::string_view t);

// The stock a member's keys name, alike in both formats and in any letter
// case of a label: market digit and code, "1600000" for 通达信 setcode "1"
// code "600000" and for 大智慧 label "SH600000" or "sh600000". `firstKey` and
// `secondKey` as the merge reads them (通达信 setcode, code; 大智慧 empty,
// label). Nothing when the member names no stock both formats hold.
std::optional<std::string> crossFormatKey(PoolFormat format, std::string_view firstKey,
                                          std::string_view secondKey);

}  // namespace cobranth
