/*
 * Hashes a byte stream that arrives in pieces of any length. Input is cut into 64-byte blocks,
 * with an unfinished block held in pending_ between calls, and compress folds each full block into
 * state_. Finishing sends the padding through update like ordinary input, then reads the digest
 * out of state_.
 */
#include "file/Sha256.h"

#include <algorithm>
#include <cstring>

namespace cobranth {

namespace {

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must stay within 1 to 31: with 0, the left shift by 32 would be undefined.
inline std::uint32_t rotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t bigEndian32(const std::uint8_t* p) {
    // Each byte is widened first; as a promoted int, 0x80 or more shifted by 24 would reach the
    // sign bit.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

}  // namespace

Sha256::Sha256() { reset(); }

void Sha256::reset() {
    state_ = kInitialState;
    // The old bytes in pending_ can stay, since a count of zero keeps them from being read.
    pendingBytes_ = 0;
    totalBytes_ = 0;
}

void Sha256::compress(const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = bigEndian32(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        std::uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // The first pass gives w[16] from w[0], w[1], w[9] and w[14]; sums wrap modulo 2^32.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        std::uint32_t choose = (e & f) ^ (~e & g);
        std::uint32_t t1 = h + s1 + choose + kRoundConstants[i] + w[i];
        std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        std::uint32_t t2 = s0 + majority;
        // Shifted from h upwards so that each variable is copied before it is overwritten; e needs
        // the old d.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Added to the old state rather than replacing it, which chains each block to those before.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256::update(std::string_view bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t n = bytes.size();
    totalBytes_ += n;
    if (pendingBytes_ > 0) {
        std::size_t take = std::min(n, pending_.size() - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, p, take);
        pendingBytes_ += take;
        p += take;
        n -= take;
        // Returning here keeps the count; falling through would set it to n, now 0. With 60 bytes
        // pending and 10 given, 4 complete the block and 6 go on below.
        if (pendingBytes_ < pending_.size()) return;
        compress(pending_.data());
        pendingBytes_ = 0;
    }
    // Whole blocks straight from the caller's bytes, no copy.
    for (; n >= 64; p += 64, n -= 64) compress(p);
    if (n > 0) std::memcpy(pending_.data(), p, n);
    pendingBytes_ = n;
}

Sha256Digest Sha256::finish() {
    // Taken before the padding goes through update, which adds to totalBytes_.
    const std::uint64_t bits = totalBytes_ * 8;
    // A one bit, zeros up to 56 bytes into a block, then the length in bits.
    std::uint8_t tail[72] = {0x80};
    // With 3 bytes pending this is 53, and 3 + 53 + 8 fills one block; with 60 it is 60, filling
    // two. It ranges from 1 to 64, so the length never overwrites the 0x80 and fits in tail.
    std::size_t padding = (pendingBytes_ < 56 ? 56 : 120) - pendingBytes_;
    for (int i = 0; i < 8; ++i) tail[padding + i] = std::uint8_t(bits >> (56 - 8 * i));
    // This ends exactly on a block boundary, so nothing stays pending and state_ is final.
    update(std::string_view(reinterpret_cast<const char*>(tail), padding + 8));

    Sha256Digest digest;
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = std::uint8_t(state_[i] >> 24);
        digest[4 * i + 1] = std::uint8_t(state_[i] >> 16);
        digest[4 * i + 2] = std::uint8_t(state_[i] >> 8);
        digest[4 * i + 3] = std::uint8_t(state_[i]);
    }
    return digest;
}

Sha256Digest sha256(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

std::string toHex(const Sha256Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (std::uint8_t byte : digest) {
        // High half first: 0xa5 becomes "a5".
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

}  // namespace cobranth
