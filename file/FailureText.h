#pragma once
// The failure record the POSIX and the Windows file code fill in, and its
// reason line. Private to file/.
#include <cstddef>
#include <filesystem>
#include <functional>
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

// A save's caller asked it to stop (writeFileAtomically's `stopAsked`), and
// the save's failure for it.
inline bool stopAsked(const std::function<bool()>* stop) { return stop && *stop && (*stop)(); }
inline bool failInterrupted(FileError* error, const std::filesystem::path& target) {
    return failBecause(error, FileFailure::Interrupted, "did not save", target,
                       "the save was interrupted before it replaced the file");
}

// "<verb> the limit of N bytes", for the size refusals.
std::string limitText(const char* verb, std::size_t limit);

}  // namespace cobranth::atomic
