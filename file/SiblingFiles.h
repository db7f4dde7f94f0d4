#pragma once
// Names of the files a save makes beside its target: the temporary file
// (".tmp"), and the backups (".bak") that earlier versions made on Windows.
// Finding ours among a folder's files: a backup that remains, temporary files
// a killed run left behind. Private to file/, but for findRemainingBackup.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "file/AtomicFile.h"

namespace cobranth {

// A backup of ours for `target` in its folder, left by a save of an earlier
// version that was stopped between its two renames: true and its path. The
// newest one when there are several.
bool findRemainingBackup(const std::filesystem::path& target, std::filesystem::path& backup);

}  // namespace cobranth

namespace cobranth::atomic {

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

// The longest name a folder takes, in the units of its platform's names
// (UTF-16 on Windows, bytes elsewhere); the names beside a target are cut to it.
inline constexpr std::size_t kNameLimit = 255;

// Whether `name` is one siblingName made for `target` with `ending`: the
// target's whole name, or a cut of it where the whole name did not fit
// kNameLimit in UTF-8 or UTF-16, then the marker, a token and the ending.
bool isSiblingName(const std::filesystem::path& name, const std::filesystem::path& target,
                   std::string_view ending);

// How old a temporary file of ours must be before a save of its target
// removes it: no save takes that long, so its writer is gone.
inline constexpr int kStaleTemporaryMinutes = 60;

// Removes the temporary files of ours for `target` (isSiblingName, ".tmp")
// last written more than kStaleTemporaryMinutes ago, left by killed runs. No
// other file is touched; one that cannot be removed is left.
void removeStaleTemporaries(const std::filesystem::path& target);

// For a save to `file` (the target as found, `target` as named), which does
// not exist: false with FileFailure::BackupRemains when a backup of ours for
// it remains; true otherwise.
bool checkNoBackupRemains(const std::filesystem::path& file, const std::filesystem::path& target,
                          FileError* error);

}  // namespace cobranth::atomic
