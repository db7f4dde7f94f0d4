/*
 * Hashes file content in pieces and decides whether a file still matches an earlier stamp.
 * ContentHash sends whole 32-byte blocks to four lanes and keeps the rest in a tail until more
 * bytes or value() come. matchStamp compares only what the system reports, and asks for the bytes
 * where that cannot settle it.
 */
#include "file/StampCheck.h"

#include <algorithm>
#include <cstring>

namespace cobranth::atomic {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t rotateLeft(std::uint64_t x, int bits) { return x << bits | x >> (64 - bits); }

std::uint64_t wordAt(const char* data) {
    std::uint64_t word;
    // memcpy allows any alignment. The word takes the machine's byte order, so hashes compare only
    // between machines of the same order.
    std::memcpy(&word, data, 8);
    return word;
}

std::uint64_t laneRound(std::uint64_t lane, std::uint64_t word) {
    return rotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

}  // namespace

void ContentHash::addBlocks(const char* data, std::size_t blocks) {
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    for (; blocks > 0; --blocks, data += kBlock) {
        a = laneRound(a, wordAt(data));
        b = laneRound(b, wordAt(data + 8));
        c = laneRound(c, wordAt(data + 16));
        d = laneRound(d, wordAt(data + 24));
    }
    lanes_[0] = a;
    lanes_[1] = b;
    lanes_[2] = c;
    lanes_[3] = d;
}

void ContentHash::add(const char* data, std::size_t size) {
    if (size == 0) return;  // `data` may then be null, which memcpy must not get
    length_ += size;
    // With 10 bytes waiting, a piece of 40 gives 22 to complete the block, and the other 18 become
    // the new tail.
    if (tailSize_ > 0) {
        const std::size_t taken = std::min(size, kBlock - tailSize_);
        std::memcpy(tail_ + tailSize_, data, taken);
        tailSize_ += taken;
        data += taken;
        size -= taken;
        if (tailSize_ < kBlock) return;
        addBlocks(reinterpret_cast<const char*>(tail_), 1);
        tailSize_ = 0;
    }
    addBlocks(data, size / kBlock);
    tailSize_ = size % kBlock;
    std::memcpy(tail_, data + size - tailSize_, tailSize_);
}

// Works on copies, so more bytes may be added afterwards.
std::uint64_t ContentHash::value() const {
    std::uint64_t h = 0;
    for (int k = 0; k < 4; ++k) h = (h ^ laneRound(0, lanes_[k])) * kPrime1 + rotateLeft(h, 27);
    const char* tail = reinterpret_cast<const char*>(tail_);
    std::size_t at = 0;
    for (; at + 8 <= tailSize_; at += 8)
        h = rotateLeft(h ^ laneRound(0, wordAt(tail + at)), 27) * kPrime1;
    // The last 0 to 7 bytes are padded with zeros. Mixing in the length tells that padding from
    // real zero bytes.
    std::uint64_t last = 0;
    std::memcpy(&last, tail + at, tailSize_ - at);
    h = rotateLeft(h ^ laneRound(0, last), 27) * kPrime1;
    return mixBits(h ^ mixBits(length_));
}

std::uint64_t hashOf(std::string_view bytes) {
    ContentHash hash;
    hash.add(bytes.data(), bytes.size());
    return hash.value();
}

bool modifiedTooRecently(std::int64_t modified, std::int64_t now, std::int64_t unitsPerSecond) {
    // With both times in the same unit, an age of 4 seconds is too recent and exactly 5 is not.
    return modified > now || now - modified < kDoubtfulSeconds * unitsPerSecond;
}

StampMatch matchStamp(const FileStamp& then, const FileStamp& now) {
    if (then.volume != now.volume || then.fileId != now.fileId || then.size != now.size ||
        then.modified != now.modified)
        return StampMatch::Changed;
    // Zero means the change time is unknown, so it counts only when both stamps have one.
    const bool changeTimeMoved =
        then.changed != 0 && now.changed != 0 && then.changed != now.changed;
    if (!then.modifiedRecently && !changeTimeMoved) return StampMatch::Same;
    return then.contentHashed ? StampMatch::CompareBytes : StampMatch::Changed;
}

}  // namespace cobranth::atomic
