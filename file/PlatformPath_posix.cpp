#include <string>

#include "file/PlatformPath.h"
#include "text/Utf.h"

namespace cobranth {

std::filesystem::path pathFromUtf16(std::u16string_view text) {
    return std::filesystem::path(text::utf16ToUtf8(text));
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    // Bytes as they are, so a file name that is not UTF-8 still opens.
    return std::filesystem::path(std::string(text));
}

}  // namespace cobranth
