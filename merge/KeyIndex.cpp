/*
 * Linear probing over a flat table: a key starts at the slot picked by its hash's upper half and
 * steps on, wrapping through mask_, until an equal key or an empty slot stops it. Insertion and
 * lookup must walk the same way. The table keeps its constructed size, so capacity bounds the
 * distinct keys put in.
 */
#include "merge/KeyIndex.h"

#include <functional>
#include <string_view>

namespace cobranth {

// The program's one hash of texts, std::hash, of each text, combined so
// that the pair's order counts; equality is sameKey's, so texts that only
// share their concatenation never meet as equal.
std::uint64_t KeyIndex::hashOf(const MemberKeys& keys, std::size_t i) {
    const std::uint64_t a = std::hash<std::string_view>()(keys.first(i));
    const std::uint64_t b = std::hash<std::string_view>()(keys.second(i));
    return a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
}

KeyIndex::KeyIndex(const MemberKeys& keys) : KeyIndex(keys, keys.size()) {}

KeyIndex::KeyIndex(const MemberKeys& keys, std::size_t capacity) : keys_(keys) {
    // Starting at 8 leaves an empty slot to stop a lookup even for capacity 0; capacity 5 gives 16
    // slots and mask_ 15.
    std::size_t slots = 8;
    while (slots < 2 * capacity) slots *= 2;
    slots_.resize(slots);
    mask_ = slots - 1;
}

void KeyIndex::fetchEarly(std::uint64_t hash) const {
#if defined(__GNUC__)
    __builtin_prefetch(&slots_[home(hash)]);
#else
    (void)hash;
#endif
}

std::size_t KeyIndex::insertHashed(std::size_t i, std::uint64_t hash) {
    // home uses the upper half, so the lower still tells apart keys that crowd around one slot.
    const auto stored = static_cast<std::uint32_t>(hash);
    for (std::size_t s = home(hash);; s = (s + 1) & mask_) {
        Slot& slot = slots_[s];
        if (slot.position == 0) {
            slot.hash = stored;
            // i must stay below 2^32 - 1, or the stored value wraps.
            slot.position = static_cast<std::uint32_t>(i + 1);
            return i;
        }
        const std::size_t held = slot.position - 1;
        if (slot.hash == stored && sameKey(keys_, held, keys_, i)) return held;
    }
}

std::size_t KeyIndex::findHashed(const MemberKeys& other, std::size_t j,
                                 std::uint64_t hash) const {
    const auto stored = static_cast<std::uint32_t>(hash);
    for (std::size_t s = home(hash);; s = (s + 1) & mask_) {
        const Slot& slot = slots_[s];
        // No slot is ever emptied, so a gap proves the key absent.
        if (slot.position == 0) return npos;
        const std::size_t held = slot.position - 1;
        if (slot.hash == stored && sameKey(keys_, held, other, j)) return held;
    }
}

}  // namespace cobranth
