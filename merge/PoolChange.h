#pragma once
// How a run changed the target pool, by stock: a stock is a distinct member
// key, so a pool holding one stock on two lines has two members, one stock
// and one repeat. Worked out from the key lists the run reads anyway, never
// by reading a file again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "merge/MemberKey.h"

namespace cobranth {

// The members of a pool (a TdxStatePool leading element is none) and its
// distinct stocks.
struct PoolCounts {
    int members = 0;
    int stocks = 0;
    int repeats() const { return members - stocks; }  // lines beyond one a stock
};

struct PoolChange {
    PoolCounts before;
    PoolCounts after;
    int added = 0;    // distinct stocks after that were not there before
    int removed = 0;  // distinct stocks before that are not there after
};

// The pool's members had the prints `before` and now have `after`
// (stockPrint): an overwrite's count.
// Takes the prints over: it sorts them.
PoolChange changeBetweenPrints(std::vector<std::uint64_t> before,
                               std::vector<std::uint64_t> after);

// The pool held keys [from, end) of `keys`, and the run deleted each whose
// deleted[i] is not 0 (intersection, difference): nothing came in. A kept
// child at `leading` is no member after the run: in a TdxStatePool pool the
// first child left may be one not named "stk", which the layout takes for a
// leading element.
// `matchedAt[i]`, when given, is the place among `sources` keys of the
// first key equal to key i (kUnmatched for none), as the operation found it:
// those keys are told apart by that place, without being hashed again.
inline constexpr std::size_t kNoLeading = static_cast<std::size_t>(-1);
inline constexpr std::uint32_t kUnmatched = 0xFFFFFFFFu;
PoolChange changeByDeletion(const MemberKeys& keys, std::size_t from,
                            const std::vector<unsigned char>& deleted,
                            std::size_t leading = kNoLeading,
                            const std::vector<std::uint32_t>& matchedAt = {},
                            std::size_t sources = 0);

}  // namespace cobranth
