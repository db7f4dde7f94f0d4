#pragma once
// What the POSIX and the Windows file writers share: the failure record and
// its reason line, names for temporary and backup files, the content hash and
// the size-limited read loop of the lost-update check. Private to xml/; the
// platform calls stay in AtomicFile_posix.cpp and AtomicFile_win.cpp.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "file/AtomicFile.h"

namespace cobranth::atomic {

// One system error as both messages need it: `english` for the reason line,
// `local` in the user's language for FileError::systemText. Either may be
// empty when the system has no text.
struct SystemText {
    std::string english;
    std::string local;
};

// Fills `error` (when given) with `failure` and the line
// "<what> <file>: <why>", `why` being `english` or, without one, the failure's
// own English phrase. Always false, so that callers can return it.
bool fail(FileError* error, FileFailure failure, std::string_view what,
          const std::filesystem::path& file, const SystemText& text);

// The same for a condition we found ourselves (a folder, no write bits, a
// stamp that differs): `why` is the English line, `systemText` what the
// system would say for the nearest error, if anything.
bool failBecause(FileError* error, FileFailure failure, std::string_view what,
                 const std::filesystem::path& file, std::string_view why,
                 std::string systemText = {});

// A short English phrase for each kind, for reasons without a system text.
const char* describe(FileFailure failure);

// "<verb> the limit of N bytes", for the size refusals.
std::string limitText(const char* verb, std::size_t limit);

// ---- Temporary and backup names ------------------------------------------

// Marks every name we create beside a target; tests and users look for it.
inline constexpr std::string_view kNameMarker = ".cobranth-";
inline constexpr std::size_t kTokenLength = 8;

// Eight characters from [0-9a-z] that differ between calls made at the same
// moment in other threads and processes: the process id, the thread, a clock
// and the attempt number, mixed with the system's random source where there
// is one. No state is kept between calls; exclusive creation settles the
// rare clash.
std::string uniqueToken(std::uint64_t processId, unsigned attempt);

// `name` cut to at most `maxUnits` code units, never inside a character:
// UTF-8 for char, UTF-16 for char16_t (and a 16-bit wchar_t).
template <class Char>
std::basic_string_view<Char> cutAtCharacter(std::basic_string_view<Char> name,
                                            std::size_t maxUnits) {
    if (name.size() <= maxUnits) return name;
    auto isTrail = [](Char c) {
        auto unit = static_cast<std::uint32_t>(c);
        if constexpr (sizeof(Char) == 1) return (unit & 0xC0) == 0x80;
        if constexpr (sizeof(Char) == 2) return unit >= 0xDC00 && unit <= 0xDFFF;
        return false;
    };
    std::size_t cut = maxUnits;
    while (cut > 0 && isTrail(name[cut])) --cut;
    return name.substr(0, cut);
}

// The name of a file beside `name`: as much of `name` as fits in `limit`
// units, then ".cobranth-", the token and `ending` (".tmp", ".bak"); the
// marker, token and ending always stay whole. `Char` as for cutAtCharacter.
template <class Char>
std::basic_string<Char> siblingName(std::basic_string_view<Char> name, std::string_view token,
                                    std::string_view ending, std::size_t limit) {
    const std::size_t fixed = kNameMarker.size() + token.size() + ending.size();
    std::basic_string<Char> result(cutAtCharacter(name, limit > fixed ? limit - fixed : 0));
    for (std::string_view part : {kNameMarker, token, ending})
        for (char c : part) result += static_cast<Char>(c);
    return result;
}

// ---- The lost-update check -------------------------------------------------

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

// Same file, size and modification time as the stamp; the content hash is
// compared separately, since it needs the file's bytes.
bool sameFileAndTime(const FileStamp& then, const FileStamp& now);

// ---- Reading within a limit -------------------------------------------------

enum class ReadOutcome { Done, TooLarge, OutOfMemory, Failed };

// Reads to the end through `readSome(char* into, std::size_t room)`, which
// returns the bytes it read, 0 at the end or a negative number on an error
// (the platform code keeps the error). `expected` is the size the file had
// when opened; more than `maxBytes` bytes in all stops the read. `out` holds
// the bytes on Done and is unspecified otherwise. `hash`, when given, takes
// every piece as it comes, while it is still in the cache.
template <class ReadSome>
ReadOutcome readWithin(ReadSome&& readSome, std::uint64_t expected, std::size_t maxBytes,
                       std::string& out, ContentHash* hash = nullptr) {
    try {
        out.clear();
        out.reserve(static_cast<std::size_t>(expected < maxBytes ? expected : maxBytes));
        // Through a small buffer, and a file that grows past the limit is
        // stopped within one piece. Reading straight into a string sized
        // first was measured 30-40 % slower on memory the program has not
        // used yet, as a file's first open gets: the zero-fill is one more
        // pass over every page.
        char buffer[1 << 16];
        for (;;) {
            auto n = readSome(buffer, sizeof buffer);
            if (n < 0) return ReadOutcome::Failed;
            if (n == 0) return ReadOutcome::Done;
            if (static_cast<std::size_t>(n) > maxBytes - out.size()) return ReadOutcome::TooLarge;
            out.append(buffer, static_cast<std::size_t>(n));
            if (hash) hash->add(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return ReadOutcome::OutOfMemory;
    } catch (const std::length_error&) {
        return ReadOutcome::OutOfMemory;
    }
}

// readWithin for a file opened as `taken`: the bytes go to `content` and the
// stamp to `stamp` on Done only, with the bytes' hash in the stamp when the
// file's time stamp cannot tell a later save apart (`doubtful`).
template <class ReadSome>
ReadOutcome readStamped(ReadSome&& readSome, FileStamp taken, bool doubtful,
                        std::size_t maxBytes, std::string& content, FileStamp* stamp) {
    std::string bytes;
    ContentHash hash;
    const ReadOutcome outcome =
        readWithin(readSome, taken.size, maxBytes, bytes, doubtful ? &hash : nullptr);
    if (outcome != ReadOutcome::Done) return outcome;
    if (doubtful) {
        taken.contentHashed = true;
        taken.contentHash = hash.value();
    }
    content = std::move(bytes);
    if (stamp) *stamp = taken;
    return outcome;
}

// The hash of everything `readSome` gives (as for readWithin), in pieces, so
// that a large file is never held whole. False on a read error.
template <class ReadSome>
bool hashStream(ReadSome&& readSome, std::uint64_t& hash) {
    ContentHash content;
    char buffer[1 << 16];
    for (;;) {
        auto n = readSome(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        content.add(buffer, static_cast<std::size_t>(n));
    }
    hash = content.value();
    return true;
}

// ---- Writing content made on the way ---------------------------------------

enum class ContentOutcome { Written, WriteFailed, NotMade };

// Feeds `content` to `writeAll(const char*, std::size_t)` (false on a system
// error, which the platform code keeps); NotMade when the content itself
// failed or gave another number of bytes than it said.
template <class WriteAll>
ContentOutcome writeContent(FileContent& content, WriteAll&& writeAll) {
    struct Sink final : ContentSink {
        explicit Sink(WriteAll& w) : writeAll(w) {}
        bool write(const char* data, std::size_t size) override {
            written += size;
            if (size == 0 || writeAll(data, size)) return true;
            failed = true;
            return false;
        }
        WriteAll& writeAll;
        std::uint64_t written = 0;
        bool failed = false;
    } sink(writeAll);
    const bool made = content.writeTo(sink);
    if (sink.failed) return ContentOutcome::WriteFailed;
    return made && sink.written == content.size() ? ContentOutcome::Written
                                                  : ContentOutcome::NotMade;
}

// The content of a buffer, for the whole-buffer save.
class BufferContent final : public FileContent {
public:
    explicit BufferContent(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool writeTo(ContentSink& sink) override { return sink.write(bytes_.data(), bytes_.size()); }

private:
    std::string_view bytes_;
};

}  // namespace cobranth::atomic
