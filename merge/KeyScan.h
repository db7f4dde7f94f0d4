#pragma once
// A key list laid out for the nested scans of Append, Intersection and
// Difference, so that one comparison is a few whole-word operations without
// branches, which GCC vectorises with SSE2 (the scans are many compares).
//
// When every key of the list(s) has at most 7 bytes of text, each key is packed
// into 8 bytes: one byte with both lengths, then both texts back to back. Else
// each key takes 16 bytes: when both texts fit together in 14 bytes, a byte per
// length and both texts back to back; longer keys get a flag, the low bytes of
// both lengths and their first 13 bytes, which equal keys share, and their
// texts are compared only when all 16 bytes agree. Either way the packed bytes
// of equal keys agree, and for all but flagged keys they agree only then. The
// bytes are kept as 32-bit columns, one word of every record after another.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "merge/MemberKey.h"

namespace cobranth {

class KeyScan {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Whether some key of the list needs the 16-byte form. Two lists scanned
    // against each other must share one form.
    static bool needsWide(const MemberKeyList& keys) {
        for (const MemberKey& key : keys) {
            if (key.firstKey.size() + key.secondKey.size() > 7) return true;
        }
        return false;
    }

    explicit KeyScan(const MemberKeyList& keys) : KeyScan(keys, needsWide(keys)) {}

    KeyScan(const MemberKeyList& keys, bool wide)
        : keys_(&keys), n_(keys.size()), wide_(wide), words_((wide ? 4 : 2) * n_) {
        const std::size_t columns = wide ? 4 : 2;
        for (std::size_t i = 0; i < n_; ++i) {
            unsigned char packed[16] = {};
            const std::string& first = keys[i].firstKey;
            const std::string& second = keys[i].secondKey;
            std::size_t at;
            if (!wide) {
                // Both lengths at most 7: one nibble each.
                packed[0] = static_cast<unsigned char>(first.size() << 4 | second.size());
                at = 1;
            } else if (first.size() + second.size() <= 14) {
                packed[0] = static_cast<unsigned char>(first.size());
                packed[1] = static_cast<unsigned char>(second.size());
                at = 2;
            } else {
                // 0xFF is no length that fits (at most 14), so flagged and
                // unflagged records never agree.
                packed[0] = 0xFF;
                packed[1] = static_cast<unsigned char>(first.size() & 0xFF);
                packed[2] = static_cast<unsigned char>(second.size() & 0xFF);
                at = 3;
            }
            const std::size_t room = 4 * columns;
            const std::size_t fromFirst = first.size() < room - at ? first.size() : room - at;
            std::memcpy(packed + at, first.data(), fromFirst);
            at += fromFirst;
            const std::size_t fromSecond = second.size() < room - at ? second.size() : room - at;
            std::memcpy(packed + at, second.data(), fromSecond);
            for (std::size_t w = 0; w < columns; ++w) {
                std::memcpy(&words_[w * n_ + i], packed + 4 * w, 4);
            }
        }
    }

    std::size_t size() const { return n_; }

    // Whether record i needs its texts compared once the packed bytes agree.
    bool isLong(std::size_t i) const {
        return wide_ && (words_[i] & 0xFFu) == 0xFFu;  // byte 0 of the first column
    }

    // Key equality of record i of this list and record j of `other` (which
    // must have the same form).
    bool same(std::size_t i, const KeyScan& other, std::size_t j) const {
        const std::uint32_t* a = words_.data();
        const std::uint32_t* b = other.words_.data();
        const std::size_t m = other.n_;
        if (a[i] != b[j] || a[n_ + i] != b[m + j]) return false;
        if (wide_ && (a[2 * n_ + i] != b[2 * m + j] || a[3 * n_ + i] != b[3 * m + j])) {
            return false;
        }
        return !isLong(i) || sameKey((*keys_)[i], (*other.keys_)[j]);
    }

    // Sets marks[b] to 1 for every b in [from, to) whose key equals that of
    // record c (both of this list); other marks stay as they are.
    void markEqual(std::size_t c, std::size_t from, std::size_t to, unsigned char* marks) const {
        if (isLong(c)) {
            for (std::size_t b = from; b < to; ++b) {
                if (same(c, *this, b)) marks[b] = 1;
            }
        } else if (wide_) {
            orEqual<true>(c, from, to, marks);
        } else {
            orEqual<false>(c, from, to, marks);
        }
    }

    // The first j in [from, other.size()) whose key in `other` (of the same
    // form) equals that of record i of this list, or npos.
    std::size_t findFirst(std::size_t i, const KeyScan& other, std::size_t from) const {
        return wide_ ? findFirst<true>(i, other, from) : findFirst<false>(i, other, from);
    }

private:
    static constexpr std::size_t kBlock = 64;

    // Short records only: there the packed bytes decide, so the loop has no
    // branch per record.
    template <bool Wide>
    void orEqual(std::size_t c, std::size_t from, std::size_t to,
                 unsigned char* __restrict marks) const {
        const std::uint32_t* __restrict w0 = words_.data();
        const std::uint32_t* __restrict w1 = w0 + n_;
        const std::uint32_t* __restrict w2 = Wide ? w1 + n_ : w0;
        const std::uint32_t* __restrict w3 = Wide ? w2 + n_ : w0;
        const std::uint32_t c0 = w0[c], c1 = w1[c], c2 = w2[c], c3 = w3[c];
        for (std::size_t b = from; b < to; ++b) {
            std::uint32_t d = (w0[b] ^ c0) | (w1[b] ^ c1);
            if constexpr (Wide) d |= (w2[b] ^ c2) | (w3[b] ^ c3);
            marks[b] |= static_cast<unsigned char>(d == 0);
        }
    }

    template <bool Wide>
    std::size_t findFirst(std::size_t i, const KeyScan& other, std::size_t from) const {
        const std::size_t m = other.n_;
        const std::uint32_t* __restrict w0 = other.words_.data();
        const std::uint32_t* __restrict w1 = w0 + m;
        const std::uint32_t* __restrict w2 = Wide ? w1 + m : w0;
        const std::uint32_t* __restrict w3 = Wide ? w2 + m : w0;
        const std::uint32_t c0 = words_[i], c1 = words_[n_ + i];
        const std::uint32_t c2 = Wide ? words_[2 * n_ + i] : 0;
        const std::uint32_t c3 = Wide ? words_[3 * n_ + i] : 0;
        std::size_t f = from;
        while (f < m) {
            const std::size_t end = m - f > kBlock ? f + kBlock : m;
            // Whether the block holds a packed match, without a branch per record.
            std::uint32_t hit = 0;
            for (std::size_t j = f; j < end; ++j) {
                std::uint32_t d = (w0[j] ^ c0) | (w1[j] ^ c1);
                if constexpr (Wide) d |= (w2[j] ^ c2) | (w3[j] ^ c3);
                hit |= static_cast<std::uint32_t>(d == 0);
            }
            if (hit != 0) {
                for (std::size_t j = f; j < end; ++j) {
                    if (same(i, other, j)) return j;
                }
            }
            f = end;
        }
        return npos;
    }

    const MemberKeyList* keys_;
    std::size_t n_;
    bool wide_;
    std::vector<std::uint32_t> words_;  // column w of record i at w * n_ + i
};

}  // namespace cobranth
