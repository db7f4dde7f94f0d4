// The names beside a target, and finding ours among a folder's files. Only
// std::filesystem: the same on every platform.
#include "file/SiblingFiles.h"

#include <chrono>
#include <functional>
#include <random>
#include <system_error>
#include <thread>

#include "file/FailureText.h"
#include "file/StampCheck.h"

namespace cobranth {

namespace fs = std::filesystem;

namespace atomic {

namespace {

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
    std::uint64_t seed = mixBits(processId);
    seed = mixBits(seed ^ thread);
    seed = mixBits(seed ^ static_cast<std::uint64_t>(now));
    seed = mixBits(seed ^ attempt ^ systemRandom());
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string token(kTokenLength, '0');
    for (char& c : token) {
        c = kDigits[seed % 36];
        seed /= 36;
    }
    return token;
}

namespace {

bool isTokenCharacter(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); }

// Names compare as UTF-16 on every platform: a cut is never inside a character.
std::u16string utf16Of(const fs::path& name) { return name.u16string(); }

}  // namespace

bool isSiblingName(const fs::path& name, const fs::path& target, std::string_view ending) {
    const std::u16string candidate = utf16Of(name.filename());
    const std::u16string whole = utf16Of(target.filename());
    const std::size_t fixed = kNameMarker.size() + kTokenLength + ending.size();
    if (candidate.size() <= fixed) return false;
    const std::size_t kept = candidate.size() - fixed;
    // The fixed part: the marker, a token, the ending.
    std::u16string_view tail = std::u16string_view(candidate).substr(kept);
    for (std::size_t i = 0; i < kNameMarker.size(); ++i)
        if (tail[i] != static_cast<char16_t>(kNameMarker[i])) return false;
    for (std::size_t i = 0; i < kTokenLength; ++i)
        if (!isTokenCharacter(tail[kNameMarker.size() + i])) return false;
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (tail[kNameMarker.size() + kTokenLength + i] != static_cast<char16_t>(ending[i]))
            return false;
    // The kept part: the whole name, or a cut of a name too long to be kept whole.
    if (kept > whole.size() || whole.compare(0, kept, candidate, 0, kept) != 0) return false;
    if (kept == whole.size()) return true;
    const std::size_t bytes = target.filename().u8string().size();
    return kept > 0 && (whole.size() + fixed > kNameLimit || bytes + fixed > kNameLimit);
}

namespace {

// Calls `visit` for each file of `target`'s folder that is a sibling of ours
// with `ending`; errors end the walk quietly.
template <class Visit>
void forEachSibling(const fs::path& target, std::string_view ending, Visit&& visit) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::directory_entry& entry = *entries;
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || typeError) continue;
        try {
            if (isSiblingName(entry.path().filename(), target, ending)) visit(entry);
        } catch (const std::exception&) {  // a name that does not convert is none of ours
        }
    }
}

}  // namespace

void removeStaleTemporaries(const fs::path& target) {
    const auto now = fs::file_time_type::clock::now();
    forEachSibling(target, ".tmp", [&](const fs::directory_entry& entry) {
        std::error_code ec;
        const auto written = entry.last_write_time(ec);
        if (ec || now - written < std::chrono::minutes(kStaleTemporaryMinutes)) return;
        fs::remove(entry.path(), ec);
    });
}

}  // namespace atomic

bool findRemainingBackup(const fs::path& target, fs::path& backup) {
    bool found = false;
    fs::file_time_type newest{};
    atomic::forEachSibling(target, ".bak", [&](const fs::directory_entry& entry) {
        std::error_code ec;
        const auto written = entry.last_write_time(ec);
        if (!found || (!ec && written > newest)) {
            backup = entry.path();
            newest = written;
            found = true;
        }
    });
    return found;
}

}  // namespace cobranth

namespace cobranth::atomic {

bool checkNoBackupRemains(const fs::path& file, const fs::path& target, FileError* error) {
    fs::path backup;
    if (!findRemainingBackup(file, backup)) return true;
    const std::string name = backup.filename().u8string();
    failBecause(error, FileFailure::BackupRemains, "cannot save", target,
                std::string(englishPhrase(FileFailure::BackupRemains)) + ": " + name);
    if (error) error->otherFile = name;
    return false;
}

}  // namespace cobranth::atomic
