#include "app/WindowSide.h"
#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth {

std::filesystem::path pathFromWindowText(const std::u16string& text) {
    // The standard conversion throws on a lone surrogate; this one replaces it.
    return std::filesystem::u8path(text::utf16ToUtf8(text));
}

}  // namespace cobranth
