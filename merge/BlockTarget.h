#pragma once
// A 通达信 自选股 block (.blk) as the target of a merge: its stocks edited in
// its own bytes, everything else left as it stands.
//
// Lines end in LF, CR LF or a lone CR (as a list of codes is read, so the
// file holds the same lines as a target as it does as a source); the last
// line may have no end. A UTF-8 byte-order mark at the start is kept and is
// not part of the first line. Lines are split at those bytes alone, which
// GBK, GB18030 and UTF-8 never use inside a character, so nothing is decoded.
//
// A code line is exactly a market digit 0, 1 or 2 and six ASCII digits
// ("1600000"); two are the same stock when their seven bytes are equal.
// Every other line (blank, "31#00700", "SH600000", "1600000 " with a blank,
// a header) is never read and keeps its bytes and its place.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "codelist/StockCode.h"
#include "merge/MergeOperation.h"

namespace cobranth {

// Why bytes are not taken as a block; the caller words it ("目标板块不是通达信的板块文件").
enum class BlockRefusal {
    None,
    Utf16,  // starts with a UTF-16 byte-order mark (FF FE or FE FF)
};

struct BlockCounts {
    std::size_t members = 0;  // code lines, repeats included
    std::size_t stocks = 0;   // distinct stocks among them
    std::size_t repeats = 0;  // members less stocks
};

struct BlockRead {
    BlockRefusal refusal = BlockRefusal::None;
    std::vector<StockCode> stocks;  // one per code line, in order, repeats kept
    BlockCounts counts;
    // Lines that are neither code lines nor blank (empty, or spaces and tabs
    // only): what the window reports as kept unread.
    std::size_t unreadLines = 0;
};

// The code lines of a block's bytes. A refused block reads as no lines. An
// empty file is a block with no stocks.
BlockRead readBlock(std::string_view bytes);

struct BlockEdit {
    BlockRefusal refusal = BlockRefusal::None;
    std::string bytes;  // the block after the operation; empty when refused
    BlockCounts before;
    BlockCounts after;
    std::size_t added = 0;    // distinct stocks after that were not there before
    std::size_t removed = 0;  // distinct stocks before that are not there after
    std::size_t unreadLines = 0;  // as readBlock counts them; all of them are kept
    // Source codes a block line cannot hold (an extension market, a market
    // other than 0-2, a code other than six digits), left out. Callers hand
    // in only codes codeOfMemberKey gives, so this stays 0 for them.
    std::size_t skippedSource = 0;
};

// `operation` from `source` (stocks in the source's order, repeats kept) into
// the block `bytes`. Only code lines are removed or added:
//   Overwrite     the source's stocks, in order and repeats included, where
//                 the first code line was (at the end when there is none);
//                 every code line of the block goes.
//   Append        each source stock the block lacks, once, at the end; the
//                 block's own later repeats go (a stock's first line stays).
//   Intersection  the code lines whose stock is not among the source's go.
//   Difference    the code lines whose stock is among the source's go.
// A new line is written as blockLine gives it, with the line end of the
// block's first code line, else of its first line, else CR LF; a last line
// without an end gets that end first when a line is added after it. Kept
// lines keep their bytes, so an Append, Intersection or Difference that
// adds and removes nothing gives back `bytes` unchanged. Linear in the lines
// and the source.
BlockEdit editBlock(std::string_view bytes, MergeOperation operation,
                    const std::vector<StockCode>& source);

}  // namespace cobranth
