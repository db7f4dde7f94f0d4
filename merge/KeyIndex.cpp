#include "merge/KeyIndex.h"

#include <functional>
#include <string_view>

namespace cobranth {

namespace {

// The program's one hash of texts, std::hash, of each text, combined so
// that the pair's order counts; equality is sameKey's, so texts that only
// share their concatenation never meet as equal.
std::uint64_t keyHash(std::string_view first, std::string_view second) {
    const std::uint64_t a = std::hash<std::string_view>()(first);
    const std::uint64_t b = std::hash<std::string_view>()(second);
    return a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
}

}  // namespace

KeyIndex::KeyIndex(const MemberKeys& keys) : KeyIndex(keys, keys.size()) {}

KeyIndex::KeyIndex(const MemberKeys& keys, std::size_t capacity) : keys_(keys) {
    std::size_t slots = 8;
    while (slots < 2 * capacity) slots *= 2;
    slots_.resize(slots);
    mask_ = slots - 1;
}

std::size_t KeyIndex::insert(std::size_t i) {
    const std::uint64_t h = keyHash(keys_.first(i), keys_.second(i));
    const auto stored = static_cast<std::uint32_t>(h);
    for (std::size_t s = static_cast<std::size_t>(h >> 32) & mask_;; s = (s + 1) & mask_) {
        Slot& slot = slots_[s];
        if (slot.position == 0) {
            slot.hash = stored;
            slot.position = static_cast<std::uint32_t>(i + 1);
            return i;
        }
        const std::size_t held = slot.position - 1;
        if (slot.hash == stored && sameKey(keys_, held, keys_, i)) return held;
    }
}

std::size_t KeyIndex::find(const MemberKeys& other, std::size_t j) const {
    const std::uint64_t h = keyHash(other.first(j), other.second(j));
    const auto stored = static_cast<std::uint32_t>(h);
    for (std::size_t s = static_cast<std::size_t>(h >> 32) & mask_;; s = (s + 1) & mask_) {
        const Slot& slot = slots_[s];
        if (slot.position == 0) return npos;
        const std::size_t held = slot.position - 1;
        if (slot.hash == stored && sameKey(keys_, held, other, j)) return held;
    }
}

}  // namespace cobranth
