#pragma once
// Text to a path the file API takes unchanged. Windows paths are UTF-16, so
// UTF-16 units go across as they are and UTF-8 is widened; POSIX paths are
// bytes, so UTF-8 goes across as it is and UTF-16 is narrowed to UTF-8 (a lone
// surrogate becomes U+FFFD instead of throwing, as the standard conversion does).
#include <filesystem>
#include <string_view>

namespace cobranth {

std::filesystem::path pathFromUtf16(std::u16string_view text);
std::filesystem::path pathFromUtf8(std::string_view text);

}  // namespace cobranth
