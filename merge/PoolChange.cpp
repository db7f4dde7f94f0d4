#include "merge/PoolChange.h"

#include <algorithm>

#include "merge/KeyIndex.h"


namespace cobranth {

namespace {

// Sorts prints in four passes of sixteen bits: at a million prints, far
// fewer cache misses than a set probed at random.
void sortPrints(std::vector<std::uint64_t>& prints) {
    if (prints.size() < 4096) {
        std::sort(prints.begin(), prints.end());
        return;
    }
    std::vector<std::uint64_t> other(prints.size());
    std::vector<std::size_t> starts(1 << 16);
    for (int shift = 0; shift < 64; shift += 16) {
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
                            const std::vector<unsigned char>& deleted, std::size_t leading) {
    // A stock stays while any of its members does: marked at its first place.
    PoolChange change;
    std::vector<unsigned char> stays(keys.size(), 0);
    KeyIndex index(keys);
    index.insertEach(from, keys.size(), [&](std::size_t i, std::size_t held) {
        ++change.before.members;
        if (held == i) ++change.before.stocks;
        const bool goes = i < deleted.size() && deleted[i];
        if (goes || i == leading) return;
        ++change.after.members;
        if (!stays[held]) {
            stays[held] = 1;
            ++change.after.stocks;
        }
    });
    change.removed = change.before.stocks - change.after.stocks;
    return change;
}

}  // namespace cobranth
