/*
 * Builds the reason line of a failed file operation and stores it with the failure kind and the
 * system's own text, returning false for the caller to pass on.
 */
#include "file/FailureText.h"

namespace cobranth::atomic {

bool failBecause(FileError* error, FileFailure failure, std::string_view what,
                 const std::filesystem::path& file, std::string_view why, std::string systemText) {
    if (!error) return false;
    error->failure = failure;
    error->reason.assign(what);
    error->reason += ' ';
    error->reason += file.u8string();
    error->reason += ": ";
    error->reason += why.empty() ? std::string_view(englishPhrase(failure)) : why;
    error->systemText = std::move(systemText);
    return false;
}

bool fail(FileError* error, FileFailure failure, std::string_view what,
          const std::filesystem::path& file, const SystemText& text) {
    return failBecause(error, failure, what, file, text.english, text.local);
}

// For example, "it grew past" and 100 give "it grew past the limit of 100 bytes".
std::string limitText(const char* verb, std::size_t limit) {
    return std::string(verb) + " the limit of " + std::to_string(limit) + " bytes";
}

}  // namespace cobranth::atomic
