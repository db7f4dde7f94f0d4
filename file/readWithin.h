#pragma once
// The size-limited read loop both platforms' readers run, with the stamp and
// the hash taken on the way, and the hash of a file read again in pieces.
// Private to file/.
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "file/AtomicFile.h"
#include "file/FreshMemory.h"
#include "file/StampCheck.h"

namespace cobranth::atomic {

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
        // Bytes still in `out` are an earlier read's, in pages mapped already.
        const std::size_t filledBefore = out.size();
        out.clear();
        const std::size_t mapped = reuseOrRenewRoom(
            out, static_cast<std::size_t>(expected < maxBytes ? expected : maxBytes), filledBefore);
        // The whole file is written into it next: its fresh pages mapped in one go.
        mapFreshPages(out.data() + mapped, out.capacity() - mapped);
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
// stamp to `stamp` on Done only, with the bytes' hash, which any later check
// may need (a change time that moved), and whether the file's time stamp
// cannot tell a later save apart (`modifiedRecently`). The bytes are read
// into the memory of `room` when one is given.
template <class ReadSome>
ReadOutcome readStamped(ReadSome&& readSome, FileStamp taken, bool modifiedRecently,
                        std::size_t maxBytes, std::string& content, FileStamp* stamp,
                        std::string* room = nullptr) {
    std::string bytes;
    if (room) bytes.swap(*room);
    ContentHash hash;
    const ReadOutcome outcome = readWithin(readSome, taken.size, maxBytes, bytes, &hash);
    if (outcome != ReadOutcome::Done) return outcome;
    taken.modifiedRecently = modifiedRecently;
    taken.contentHashed = true;
    taken.contentHash = hash.value();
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

}  // namespace cobranth::atomic
