// GB18030 through code page 54936, never the system code page: the pool files
// are GBK/GB18030 whatever the user's locale is. Where the system has no
// 54936 (Wine), Gb18030Fallback_win.cpp builds it from code page 936.
#include <windows.h>

#include <climits>

#include "text/Utf.h"
#include "text/detail/Gb18030Fallback.h"
#include "text/detail/Platform.h"

namespace cobranth::text::detail {

namespace {
constexpr UINT kGb18030 = 54936;

bool systemHasGb18030() {
    static const bool has = IsValidCodePage(kGb18030) != 0;
    return has;
}
}  // namespace

bool decodeGb18030(std::string_view gb, std::u16string& out) {
    if (gb.empty()) {
        out.clear();  // the API rejects a zero length
        return true;
    }
    if (!systemHasGb18030()) return fallbackDecodeGb18030(gb, out);
    if (gb.size() > INT_MAX) return false;
    int size = static_cast<int>(gb.size());
    int needed = MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, gb.data(), size, nullptr, 0);
    if (needed <= 0) return false;
    std::u16string result(static_cast<std::size_t>(needed), u'\0');
    if (MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, gb.data(), size,
                            reinterpret_cast<wchar_t*>(result.data()), needed) != needed)
        return false;
    out = std::move(result);
    return true;
}

bool encodeGb18030(std::u16string_view utf16, std::string& out) {
    if (utf16.empty()) {
        out.clear();
        return true;
    }
    if (!systemHasGb18030()) return fallbackEncodeGb18030(utf16, out);
    if (utf16.size() > INT_MAX / 4) return false;
    auto* src = reinterpret_cast<const wchar_t*>(utf16.data());
    int size = static_cast<int>(utf16.size());
    // 54936 takes no default character; WC_ERR_INVALID_CHARS makes it fail
    // instead of writing '?'.
    int needed = WideCharToMultiByte(kGb18030, WC_ERR_INVALID_CHARS, src, size, nullptr, 0, nullptr,
                                     nullptr);
    if (needed <= 0) return false;
    std::string result(static_cast<std::size_t>(needed), '\0');
    if (WideCharToMultiByte(kGb18030, WC_ERR_INVALID_CHARS, src, size, result.data(), needed,
                            nullptr, nullptr) != needed)
        return false;
    out = std::move(result);
    return true;
}

// Code page 54936 keeps no state between calls: nothing to open.
Gb18030Converter::Gb18030Converter() = default;
Gb18030Converter::~Gb18030Converter() = default;

bool Gb18030Converter::toUtf8(std::string_view gb, std::string& out) {
    std::u16string wide;
    if (!decodeGb18030(gb, wide)) return false;
    out = utf16ToUtf8(wide);
    return true;
}

}  // namespace cobranth::text::detail
