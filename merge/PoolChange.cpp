#include "merge/PoolChange.h"

#include <algorithm>

#include "merge/KeyIndex.h"


namespace cobranth {

namespace {

// Sorts prints by their high 32 bits in two passes of sixteen, then puts
// the few runs that share those bits in order: at a million prints far
// fewer cache misses than a set probed at random, and half the passes of a
// full sort.
void sortPrints(std::vector<std::uint64_t>& prints) {
    if (prints.size() < (std::size_t{1} << 16)) {
        std::sort(prints.begin(), prints.end());
        return;
    }
    std::vector<std::uint64_t> other(prints.size());
    std::vector<std::size_t> starts(std::size_t{1} << 16);
    for (int shift = 32; shift < 64; shift += 16) {
        std::fill(starts.begin(), starts.end(), 0);
        for (std::uint64_t p : prints) ++starts[(p >> shift) & 0xFFFF];
        std::size_t at = 0;
        for (std::size_t& start : starts) {
            const std::size_t n = start;
            start = at;
            at += n;
        }
        for (std::uint64_t p : prints) other[starts[(p >> shift) & 0xFFFF]++] = p;
        prints.swap(other);
    }
    for (std::size_t run = 0; run < prints.size();) {
        std::size_t end = run + 1;
        while (end < prints.size() && (prints[end] >> 32) == (prints[run] >> 32)) ++end;
        if (end - run > 1) std::sort(prints.begin() + run, prints.begin() + end);
        run = end;
    }
}

}  // namespace

PoolChange changeBetweenPrints(std::vector<std::uint64_t> before,
                               std::vector<std::uint64_t> after) {
    PoolChange change;
    change.before.members = static_cast<int>(before.size());
    change.after.members = static_cast<int>(after.size());
    sortPrints(before);
    sortPrints(after);
    int kept = 0;
    std::size_t b = 0, a = 0;
    while (b < before.size() || a < after.size()) {
        // The next print of either side, and whether each side has it.
        const bool takeBefore =
            a == after.size() || (b < before.size() && before[b] <= after[a]);
        const std::uint64_t print = takeBefore ? before[b] : after[a];
        const bool inBefore = b < before.size() && before[b] == print;
        const bool inAfter = a < after.size() && after[a] == print;
        while (b < before.size() && before[b] == print) ++b;
        while (a < after.size() && after[a] == print) ++a;
        change.before.stocks += inBefore;
        change.after.stocks += inAfter;
        kept += inBefore && inAfter;
    }
    change.added = change.after.stocks - kept;
    change.removed = change.before.stocks - kept;
    return change;
}

PoolChange changeByDeletion(const MemberKeys& keys, std::size_t from,
                            const std::vector<unsigned char>& deleted, std::size_t leading,
                            const std::vector<std::uint32_t>& matchedAt, std::size_t sources) {
    // Each stock marked once at its one place: the source key its members
    // matched, else its first member among the others. Bit 1: the pool held
    // it; bit 2: it holds it still. A stock stays while any member does.
    constexpr unsigned char kHeld = 1, kStays = 2;
    PoolChange change;
    std::vector<unsigned char> matchedStock(matchedAt.empty() ? 0 : sources, 0);
    std::vector<unsigned char> otherStock(keys.size(), 0);
    std::size_t others = 0;
    for (std::size_t i = from; i < keys.size(); ++i)
        others += matchedAt.empty() || matchedAt[i] == kUnmatched;
    KeyIndex index(keys, others);
    const auto count = [&](unsigned char& stock, std::size_t i) {
        ++change.before.members;
        if (!(stock & kHeld)) {
            stock |= kHeld;
            ++change.before.stocks;
        }
        if ((i < deleted.size() && deleted[i]) || i == leading) return;
        ++change.after.members;
        if (!(stock & kStays)) {
            stock |= kStays;
            ++change.after.stocks;
        }
    };
    for (std::size_t i = from; i < keys.size(); ++i) {
        if (!matchedAt.empty() && matchedAt[i] != kUnmatched)
            count(matchedStock[matchedAt[i]], i);
        else
            count(otherStock[index.insert(i)], i);
    }
    change.removed = change.before.stocks - change.after.stocks;
    return change;
}

}  // namespace cobranth
