#include "app/WindowSide.h"

namespace cobranth {

std::filesystem::path pathFromWindowText(const std::u16string& text) {
    // wchar_t is UTF-16 here: copy the units as they are, so a path the shell
    // delivered comes back to the file API unchanged.
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

}  // namespace cobranth
