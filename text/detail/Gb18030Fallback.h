#pragma once
// Private to the Windows converters: GB18030 built from code page 936, for
// systems without code page 54936 (Gb18030Fallback_win.cpp).
#include <string>
#include <string_view>

namespace cobranth::text::detail {

bool fallbackDecodeGb18030(std::string_view gb, std::u16string& out);
bool fallbackEncodeGb18030(std::u16string_view utf16, std::string& out);

}  // namespace cobranth::text::detail
