#include "text/undeclaredEncoding.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth::text {

namespace {

// Just past the first byte at or after `from` that is neither the lead nor a
// trail of any multi-byte character, in GBK/GB18030 or UTF-8: ASCII below
// '0', ":;<=>?" and DEL. Every reader of either is between two characters
// there, so a text cut at such places reads as the whole does, piece by piece.
std::size_t nextCut(std::string_view bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x30 || (c >= 0x3A && c <= 0x3F) || c == 0x7F) return i + 1;
    }
    return bytes.size();
}

// In valid UTF-8 a byte E0-EF is always the lead of a three-byte sequence.
bool holdsThreeByteLead(std::string_view utf8) {
    return std::any_of(utf8.begin(), utf8.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xE0 && b <= 0xEF;
    });
}

}  // namespace

UndeclaredEncoding undeclaredEncoding(std::string_view bytes) {
    constexpr std::size_t kPiece = 1 << 16;
    bool ascii = true, threeByte = false, gb18030 = true;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = nextCut(bytes, std::min(bytes.size(), at + kPiece));
        const std::string_view piece = bytes.substr(at, end - at);
        at = end;
        if (isAscii(piece)) continue;  // read alike in both
        ascii = false;
        if (!isValidUtf8(piece)) return UndeclaredEncoding::Gbk;
        // Once one rule says UTF-8, only the rest's being UTF-8 is left to check.
        if (threeByte || !gb18030) continue;
        threeByte = holdsThreeByteLead(piece);
        gb18030 = threeByte || isValidGb18030(piece);
    }
    if (ascii) return UndeclaredEncoding::Gbk;
    return threeByte || !gb18030 ? UndeclaredEncoding::Utf8 : UndeclaredEncoding::Gbk;
}

}  // namespace cobranth::text
