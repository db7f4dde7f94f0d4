#include "merge/KeyIndex.h"

#include <cstring>
#include <string_view>

namespace cobranth {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// Eight bytes at a time; the tail is read into a zeroed word.
std::uint64_t absorb(std::uint64_t h, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
        p += 8;
        left -= 8;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, left);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    return h;
}

// A hash of both texts and where the first ends, so that keys that only
// share their concatenation rarely collide.
std::uint64_t keyHash(std::string_view first, std::string_view second) {
    // The lengths go in first: they tell where one text ends and the other begins.
    std::uint64_t h = mix((static_cast<std::uint64_t>(first.size()) << 32) ^ second.size());
    h = absorb(h, first);
    h = absorb(h ^ 0xA5, second);
    return mix(h);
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
