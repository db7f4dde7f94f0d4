#include "merge/PoolChange.h"

#include "merge/KeyIndex.h"


namespace cobranth {

PoolChange changeBetweenPrints(const std::vector<std::uint64_t>& before,
                               const std::vector<std::uint64_t>& after) {
    // One open-addressing set of the prints of both sides, at most half full,
    // each slot marked with the sides that hold its stock.
    constexpr unsigned char kBefore = 1, kAfter = 2;
    std::size_t slots = 16;
    while (slots < 2 * (before.size() + after.size())) slots *= 2;
    std::vector<std::uint64_t> prints(slots);
    std::vector<unsigned char> sides(slots, 0);
    const std::size_t mask = slots - 1;
    const auto slotOf = [&](std::uint64_t print) {
        std::size_t s = static_cast<std::size_t>(print >> 20) & mask;
        while (sides[s] != 0 && prints[s] != print) s = (s + 1) & mask;
        return s;
    };
    PoolChange change;
    change.before.members = static_cast<int>(before.size());
    change.after.members = static_cast<int>(after.size());
    for (std::uint64_t print : before) {
        const std::size_t s = slotOf(print);
        if (sides[s] == 0) {
            prints[s] = print;
            sides[s] = kBefore;
            ++change.before.stocks;
        }
    }
    int kept = 0;
    for (std::uint64_t print : after) {
        const std::size_t s = slotOf(print);
        if (sides[s] & kAfter) continue;
        if (sides[s] & kBefore) {
            ++kept;
        } else {
            prints[s] = print;
            ++change.added;
        }
        sides[s] |= kAfter;
    }
    change.after.stocks = change.added + kept;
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
