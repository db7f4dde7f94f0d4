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
//
// At a million keys the table is far larger than the caches and each key's
// slot is a miss: insertEach and findEach hash the keys a few places ahead
// and ask for their slots early, so the misses overlap instead of coming one
// after another.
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
    std::size_t insert(std::size_t i) { return insertHashed(i, hashOf(keys_, i)); }
    // insert(i) for each i of [first, last) in order, then use(i, held).
    template <typename Use>
    void insertEach(std::size_t first, std::size_t last, Use&& use);

    // The position of the key equal to key j of `other`, or npos.
    std::size_t find(const MemberKeys& other, std::size_t j) const {
        return findHashed(other, j, hashOf(other, j));
    }
    // find(other, j) for each j of [first, last) in order, then use(j, found).
    template <typename Use>
    void findEach(const MemberKeys& other, std::size_t first, std::size_t last, Use&& use) const;

private:
    struct Slot {
        std::uint32_t hash = 0;      // low half of hashOf
        std::uint32_t position = 0;  // position + 1; 0 for an empty slot
    };
    static constexpr std::size_t kAhead = 8;  // keys hashed ahead of the one put in

    static std::uint64_t hashOf(const MemberKeys& keys, std::size_t i);
    std::size_t home(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash >> 32) & mask_;
    }
    void fetchEarly(std::uint64_t hash) const;
    std::size_t insertHashed(std::size_t i, std::uint64_t hash);
    std::size_t findHashed(const MemberKeys& other, std::size_t j, std::uint64_t hash) const;

    const MemberKeys& keys_;
    std::vector<Slot> slots_;  // a power of two, at most half full
    std::size_t mask_ = 0;
};

template <typename Use>
void KeyIndex::insertEach(std::size_t first, std::size_t last, Use&& use) {
    std::uint64_t ahead[kAhead];
    for (std::size_t i = first; i < last && i < first + kAhead; ++i) {
        ahead[(i - first) % kAhead] = hashOf(keys_, i);
        fetchEarly(ahead[(i - first) % kAhead]);
    }
    for (std::size_t i = first; i < last; ++i) {
        std::uint64_t& hash = ahead[(i - first) % kAhead];
        const std::size_t held = insertHashed(i, hash);
        if (i + kAhead < last) {
            hash = hashOf(keys_, i + kAhead);
            fetchEarly(hash);
        }
        use(i, held);
    }
}

template <typename Use>
void KeyIndex::findEach(const MemberKeys& other, std::size_t first, std::size_t last,
                        Use&& use) const {
    std::uint64_t ahead[kAhead];
    for (std::size_t j = first; j < last && j < first + kAhead; ++j) {
        ahead[(j - first) % kAhead] = hashOf(other, j);
        fetchEarly(ahead[(j - first) % kAhead]);
    }
    for (std::size_t j = first; j < last; ++j) {
        std::uint64_t& hash = ahead[(j - first) % kAhead];
        const std::size_t found = findHashed(other, j, hash);
        if (j + kAhead < last) {
            hash = hashOf(other, j + kAhead);
            fetchEarly(hash);
        }
        use(j, found);
    }
}

}  // namespace cobranth
