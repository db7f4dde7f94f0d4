// The parts of the file writer that are the same on every platform.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "file/AtomicFileCommon.h"

namespace cobranth {

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         FileError* error, const FileStamp* unchangedSince) {
    atomic::BufferContent content(bytes);
    return writeFileAtomically(target, content, error, unchangedSince);
}

bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.valid == b.valid && a.volume == b.volume && a.fileId == b.fileId && a.size == b.size &&
           a.modified == b.modified && a.contentHashed == b.contentHashed &&
           a.contentHash == b.contentHash;
}

namespace atomic {

const char* describe(FileFailure failure) {
    switch (failure) {
        case FileFailure::None:
            return "no error";
        case FileFailure::NotFound:
            return "no such file or folder";
        case FileFailure::NotAFile:
            return "not a regular file";
        case FileFailure::TooLarge:
            return "the file is too large";
        case FileFailure::OutOfMemory:
            return "out of memory";
        case FileFailure::ReadFailed:
            return "read error";
        case FileFailure::ReadOnly:
            return "the file is read-only";
        case FileFailure::AccessDenied:
            return "access denied";
        case FileFailure::Busy:
            return "the file is in use by another program";
        case FileFailure::DiskFull:
            return "the disk is full";
        case FileFailure::Changed:
            return "another program changed the file since it was read";
        case FileFailure::WriteFailed:
            return "write error";
    }
    return "error";
}

bool failBecause(FileError* error, FileFailure failure, std::string_view what,
                 const std::filesystem::path& file, std::string_view why, std::string systemText) {
    if (!error) return false;
    error->failure = failure;
    error->reason.assign(what);
    error->reason += ' ';
    error->reason += file.u8string();
    error->reason += ": ";
    error->reason += why.empty() ? std::string_view(describe(failure)) : why;
    error->systemText = std::move(systemText);
    return false;
}

bool fail(FileError* error, FileFailure failure, std::string_view what,
          const std::filesystem::path& file, const SystemText& text) {
    return failBecause(error, failure, what, file, text.english, text.local);
}

std::string limitText(const char* verb, std::size_t limit) {
    return std::string(verb) + " the limit of " + std::to_string(limit) + " bytes";
}

namespace {

std::uint64_t mix64(std::uint64_t x) {  // splitmix64's finaliser
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t systemRandom() {
    try {  // a fresh device each call: nothing shared between threads
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {  // no random source: the other inputs still differ
        return 0;
    }
}

}  // namespace

std::string uniqueToken(std::uint64_t processId, unsigned attempt) {
    const auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::uint64_t seed = mix64(processId);
    seed = mix64(seed ^ thread);
    seed = mix64(seed ^ static_cast<std::uint64_t>(now));
    seed = mix64(seed ^ attempt ^ systemRandom());
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string token(kTokenLength, '0');
    for (char& c : token) {
        c = kDigits[seed % 36];
        seed /= 36;
    }
    return token;
}

// ---- Content hash -----------------------------------------------------------

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t rotateLeft(std::uint64_t x, int bits) { return x << bits | x >> (64 - bits); }

std::uint64_t wordAt(const char* data) {
    std::uint64_t word;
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

std::uint64_t ContentHash::value() const {
    std::uint64_t h = 0;
    for (int k = 0; k < 4; ++k) h = (h ^ laneRound(0, lanes_[k])) * kPrime1 + rotateLeft(h, 27);
    const char* tail = reinterpret_cast<const char*>(tail_);
    std::size_t at = 0;
    for (; at + 8 <= tailSize_; at += 8)
        h = rotateLeft(h ^ laneRound(0, wordAt(tail + at)), 27) * kPrime1;
    std::uint64_t last = 0;
    std::memcpy(&last, tail + at, tailSize_ - at);
    h = rotateLeft(h ^ laneRound(0, last), 27) * kPrime1;
    return mix64(h ^ mix64(length_));
}

std::uint64_t hashOf(std::string_view bytes) {
    ContentHash hash;
    hash.add(bytes.data(), bytes.size());
    return hash.value();
}

bool modifiedTooRecently(std::int64_t modified, std::int64_t now, std::int64_t unitsPerSecond) {
    return modified > now || now - modified < kDoubtfulSeconds * unitsPerSecond;
}

bool sameFileAndTime(const FileStamp& then, const FileStamp& now) {
    return then.volume == now.volume && then.fileId == now.fileId && then.size == now.size &&
           then.modified == now.modified;
}

}  // namespace atomic
}  // namespace cobranth
