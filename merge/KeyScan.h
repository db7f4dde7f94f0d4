#pragma once
// A key list laid out for the nested scans of Append, Intersection and
// Difference: per record the two text lengths and the first eight bytes of each
// text, side by side. A comparison tests the lengths first, then the leading
// bytes as whole words, and reaches the texts only for keys longer than eight
// bytes that agree that far. Built once per list; no allocation per comparison.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "merge/MemberKey.h"

namespace cobranth {

class KeyScan {
public:
    explicit KeyScan(const MemberKeyList& keys) : keys_(&keys) {
        records_.reserve(keys.size());
        for (const MemberKey& key : keys) {
            records_.push_back(Packed{
                std::uint64_t{key.firstKey.size()} << 32 | (key.secondKey.size() & 0xFFFFFFFFu),
                head(key.secondKey), head(key.firstKey)});
        }
    }

    std::size_t size() const { return records_.size(); }

    // Key equality of record i (0-based) of this list and record j of `other`.
    bool same(std::size_t i, const KeyScan& other, std::size_t j) const {
        const Packed& a = records_[i];
        const Packed& b = other.records_[j];
        if (a.lengths != b.lengths || a.secondHead != b.secondHead || a.firstHead != b.firstHead) {
            return false;
        }
        return !isLong(i) || sameKey((*keys_)[i], (*other.keys_)[j]);
    }

    // Whether record i has a text the leading word does not hold whole.
    bool isLong(std::size_t i) const {
        const std::uint64_t lengths = records_[i].lengths;
        return (lengths >> 32) > 8 || (lengths & 0xFFFFFFFFu) > 8;
    }

    // For a record that is not long: equality with record j of this list by
    // lengths and leading words alone, which then decide it.
    bool sameShort(std::size_t i, std::size_t j) const {
        const Packed& a = records_[i];
        const Packed& b = records_[j];
        return a.lengths == b.lengths && a.secondHead == b.secondHead && a.firstHead == b.firstHead;
    }

private:
    static std::uint64_t head(const std::string& text) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data(), text.size() < 8 ? text.size() : 8);
        return word;
    }

    // One record of 24 bytes, so a scan reads one stream of memory.
    struct Packed {
        std::uint64_t lengths;  // firstKey length << 32 | secondKey length
        std::uint64_t secondHead;
        std::uint64_t firstHead;
    };

    const MemberKeyList* keys_;
    std::vector<Packed> records_;
};

}  // namespace cobranth
