#pragma once
// The content hash of the bytes a read gave, and the decision whether a file
// is still the one a stamp describes. Private to file/.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "file/AtomicFile.h"

namespace cobranth::atomic {

// splitmix64's finaliser: every input bit moves every output bit.
inline std::uint64_t mixBits(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A 64-bit hash of a byte stream fed in pieces of any size; the same bytes
// give the same value however they were cut. Not cryptographic: it tells a
// file another program rewrote from the one we read. Blocks of 32 bytes go
// to four lanes of 8 bytes that do not wait for each other, so the hash runs
// at about the speed the bytes come from memory.
class ContentHash {
public:
    void add(const char* data, std::size_t size);
    std::uint64_t value() const;

private:
    static constexpr std::size_t kBlock = 32;
    void addBlocks(const char* data, std::size_t blocks);
    std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                               0x85EBCA77C2B2AE63ull};
    std::uint64_t length_ = 0;
    unsigned char tail_[kBlock] = {};
    std::size_t tailSize_ = 0;
};

std::uint64_t hashOf(std::string_view bytes);

// How close to the moment of the read a modification time must be for a later
// rewrite to be able to carry the same time: more than FAT's two seconds, and
// any time in the future (a network server's clock) counts as close.
inline constexpr std::int64_t kDoubtfulSeconds = 5;
bool modifiedTooRecently(std::int64_t modified, std::int64_t now, std::int64_t unitsPerSecond);

// How the file a save would replace compares with the stamp of the read.
enum class StampMatch {
    Same,     // the same file, and nothing says it was written since
    Changed,  // another file, another size or another modification time
    // The same by all the system tells, but only the bytes can say: the file
    // had been modified a moment before the read (a later write may carry
    // the same time), or its change time moved, which a rewrite that puts the
    // old modification time back moves too, but so does a mere attribute change.
    CompareBytes,
};

// `now` as the system describes the file now (no content hash). A stamp
// without a content hash cannot have its bytes compared: Changed then.
StampMatch matchStamp(const FileStamp& then, const FileStamp& now);

}  // namespace cobranth::atomic
