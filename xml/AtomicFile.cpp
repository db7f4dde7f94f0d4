// The parts of the file writer that are the same on every platform.
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "xml/AtomicFileCommon.h"

namespace cobranth {

// Compares file stamps, words failures, makes hard-to-repeat tokens and hashes content for the
// file writer. A failure passes from fail through failBecause, which turns to describe when no
// text is given. A content hash takes its bytes through add, in pieces of any size, and value can
// be read at any point. Equality here also compares validity and the content hash, which
// sameFileAndTime leaves out.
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
    // Reached only by a value outside the cases above; with no default label, compilers can warn
    // when a new enumerator is left out.
    return "error";
}

// Returns false on every path, so a caller can report and return in one statement, and a null
// `error` skips the text building. AccessDenied with "cannot write", a.xml and an empty `why`
// gives "cannot write a.xml: access denied".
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

// Each input is mixed into the result of the one before, so threads or processes asking at the
// same tick still start from different seeds, and `attempt` changes the seed on a retry.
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
        // Base-36 digits, lowest first: a seed of 37 would give "11" and then zeros. A 64-bit seed
        // is used up after at most 13 digits.
        c = kDigits[seed % 36];
        seed /= 36;
    }
    return token;
}

// ---- Content hash -----------------------------------------------------------

void ContentHash::mix(std::uint64_t word) {
    // mix64 maps 0 to 0, so without the added constant a zero word would leave the state untouched
    // here.
    state_ ^= mix64(word + 0x9E3779B97F4A7C15ull);
    // The rotation and multiplication between words make their order count; XOR alone would not.
    state_ = (state_ << 27 | state_ >> 37) * 0xFF51AFD7ED558CCDull + 0xC4CEB9FE1A85EC53ull;
}

void ContentHash::add(const char* data, std::size_t size) {
    length_ += size;
    // Completes a word left partial by an earlier call, so the hash does not depend on how the
    // content was split. Adding 5 bytes and then 6 mixes one word here and leaves 3 bytes in the
    // tail.
    while (size > 0 && tailSize_ > 0 && tailSize_ < 8) {
        tail_[tailSize_++] = static_cast<unsigned char>(*data++);
        --size;
        if (tailSize_ == 8) {
            std::uint64_t word;
            std::memcpy(&word, tail_, 8);
            mix(word);
            tailSize_ = 0;
        }
    }
    for (; size >= 8; data += 8, size -= 8) {
        std::uint64_t word;
        std::memcpy(&word, data, 8);
        mix(word);
    }
    // Fewer than 8 bytes are left, and the tail is empty unless `size` is 0, so this cannot
    // overrun it.
    std::memcpy(tail_ + tailSize_, data, size);
    tailSize_ += static_cast<unsigned>(size);
}

std::uint64_t ContentHash::value() const {
    // Finishing works on a copy, so more bytes can be added afterwards.
    ContentHash last = *this;
    std::uint64_t word = 0;
    std::memcpy(&word, last.tail_, last.tailSize_);
    last.mix(word);
    // The tail is padded with zeros, so the length is what tells "a" from "a" followed by a zero
    // byte.
    last.mix(length_);
    return mix64(last.state_);
}

std::uint64_t hashOf(std::string_view bytes) {
    ContentHash hash;
    hash.add(bytes.data(), bytes.size());
    return hash.value();
}

bool modifiedTooRecently(std::int64_t modified, std::int64_t now, std::int64_t unitsPerSecond) {
    // A time in the future counts as too recent; testing it first keeps the subtraction from going
    // negative. An age of exactly kDoubtfulSeconds no longer counts.
    return modified > now || now - modified < kDoubtfulSeconds * unitsPerSecond;
}

// Stamps match here even when only one of them carries a content hash; `valid` is not looked at.
bool sameFileAndTime(const FileStamp& then, const FileStamp& now) {
    return then.volume == now.volume && then.fileId == now.fileId && then.size == now.size &&
           then.modified == now.modified;
}

}  // namespace atomic
}  // namespace cobranth
