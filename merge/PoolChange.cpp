#include "merge/PoolChange.h"

#include "merge/KeyIndex.h"

namespace cobranth {

PoolChange changeBetween(MemberKeys& before, std::size_t beforeFrom, const MemberKeys& after,
                         std::size_t afterFrom) {
    // One index over both lists, the old keys first: a new key's first place
    // says whether the pool had it, and each old stock is met from the new
    // list at most once.
    PoolChange change;
    const std::size_t own = before.size();
    before.appendFrom(after, afterFrom);
    std::vector<unsigned char> kept(own, 0);
    int keptStocks = 0;
    {
        KeyIndex index(before, before.size() - beforeFrom);
        index.insertEach(beforeFrom, before.size(), [&](std::size_t i, std::size_t held) {
            if (i < own) {
                ++change.before.members;
                if (held == i) ++change.before.stocks;
                return;
            }
            ++change.after.members;
            if (held == i) {
                ++change.added;
            } else if (held < own && !kept[held]) {
                kept[held] = 1;
                ++keptStocks;
            }
        });
    }
    before.truncate(own);
    change.after.stocks = change.added + keptStocks;
    change.removed = change.before.stocks - keptStocks;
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
