#pragma once
// UTF-8 and UTF-16 conversions and checks, portable: no platform API, so both
// builds agree on every byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace cobranth::text {

// No byte above 0x7F: the same text in ASCII, UTF-8 and GBK.
bool isAscii(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);
// Offset of the first ill-formed sequence, or npos when the bytes are UTF-8.
std::size_t invalidUtf8At(std::string_view bytes);
std::u16string utf8ToUtf16(std::string_view utf8);   // invalid bytes become U+FFFD
std::string utf16ToUtf8(std::u16string_view utf16);  // lone surrogates become U+FFFD

}  // namespace cobranth::text
