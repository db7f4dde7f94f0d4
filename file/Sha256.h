#pragma once
// SHA-256 (FIPS 180-4), fed in pieces, so that a writer can hash its bytes as
// they go out instead of keeping them. Used to recognise what a save wrote
// without holding a second copy of it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cobranth {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    // The digest of everything given; the object is then spent (reset() to reuse).
    Sha256Digest finish();
    void reset();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_;
    std::size_t pendingBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// The digest of one run of bytes.
Sha256Digest sha256(std::string_view bytes);

// Lower-case hex, 64 characters: for tests and messages to people.
std::string toHex(const Sha256Digest& digest);

}  // namespace cobranth
