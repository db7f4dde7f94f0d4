#pragma once
// An index of exact member keys: for each distinct key of a MemberKeys list,
// the first position that holds it. Open addressing over positions, with half
// of each key's hash kept beside it, so building it over n keys costs O(n) and
// a lookup O(1) on average, whatever the keys' lengths; texts are compared
// only when the hashes agree, and equality is sameKey's.
//
// Home-made because it was measured against std::unordered_set of positions
// (the same hash, std::hash) in merge_bench, the two side by side: with the
// standard set the operation took 22 % / 41 % longer for Append at 100,000 /
// 1,000,000 members and 43 % / 54 % for Intersection (a node allocated per
// key, a pointer chase per probe), and peak memory grew by 6-8 %.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "merge/MemberKey.h"

namespace cobranth {

class KeyIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // An empty index with room for every key of `keys`, which must outlive it
    // unchanged.
    explicit KeyIndex(const MemberKeys& keys);
    // The same with room for `capacity` keys, for a list that grows while
    // the index is used.
    KeyIndex(const MemberKeys& keys, std::size_t capacity);

    // Puts key i of the list in unless an equal key is there already. The
    // position held for that key: i when it was not there, else the earlier one.
    std::size_t insert(std::size_t i);

    // The position of the key equal to key j of `other`, or npos.
    std::size_t find(const MemberKeys& other, std::size_t j) const;

private:
    struct Slot {
        std::uint32_t hash = 0;      // low half of keyHash
        std::uint32_t position = 0;  // position + 1; 0 for an empty slot
    };

    const MemberKeys& keys_;
    std::vector<Slot> slots_;  // a power of two, at most half full
    std::size_t mask_ = 0;
};

}  // namespace cobranth
