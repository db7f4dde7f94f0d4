#include <string>

#include "file/PlatformPath.h"
#include "text/Utf.h"

namespace cobranth {

std::filesystem::path pathFromUtf16(std::u16string_view text) {
    // wchar_t is UTF-16 here: the units go across unchanged.
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return pathFromUtf16(text::utf8ToUtf16(text));
}

}  // namespace cobranth
