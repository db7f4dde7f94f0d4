#pragma once
// Putting a file's new bytes on disk without ever leaving it half written:
// a temporary file in the same folder, every write and the close checked,
// flushed to disk, then swapped in for the target in one step.
#include <filesystem>
#include <string>
#include <string_view>

namespace cobranth {

// True when `target` now holds exactly `bytes`. On false the target is as it
// was, byte for byte, no temporary file is left behind, and `reason` (when
// given) says what failed, for the command-line tool and tests.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* reason = nullptr);

// The whole content of a regular file. False (content untouched) for a missing
// file, a directory or a read error; `reason` as above.
bool readWholeFile(const std::filesystem::path& file, std::string& content,
                   std::string* reason = nullptr);

}  // namespace cobranth
