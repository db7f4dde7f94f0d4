// The parts of the GB18030 conversions that both platforms share: checks on
// the Unicode side and the lenient forms, so that the platform decoders only
// ever see whole texts and every build replaces bad bytes the same way.
#include "text/Gb18030.h"

#include <cstdint>
#include <cstring>

#include "text/Utf.h"
#include "text/detail/Platform.h"
#include "text/detail/Surrogates.h"

namespace cobranth::text {

namespace {

// Length of the well-formed GB18030 sequence at `pos`, or 0 when the byte
// there cannot start one: one byte below 0x80; lead 0x81-0xFE with a trail of
// 0x40-0x7E or 0x80-0xFE; or lead, digit, 0x81-0xFE, digit.
std::size_t sequenceLength(std::string_view s, std::size_t pos) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = at(pos);
    if (lead < 0x80) return 1;
    if (lead == 0x80 || lead == 0xFF || pos + 1 >= s.size()) return 0;
    unsigned char second = at(pos + 1);
    if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE)) return 2;
    if (second >= 0x30 && second <= 0x39 && pos + 3 < s.size() && at(pos + 2) >= 0x81 &&
        at(pos + 2) <= 0xFE && at(pos + 3) >= 0x30 && at(pos + 3) <= 0x39)
        return 4;
    return 0;
}

bool onlyAscii(std::string_view s) {
    std::size_t at = 0;
    for (; at + 8 <= s.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + at, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; at < s.size(); ++at)
        if (static_cast<unsigned char>(s[at]) >= 0x80) return false;
    return true;
}

}  // namespace

bool isValidGb18030(std::string_view gb) {
    std::u16string ignored;
    return gb18030ToUtf16(gb, ignored);
}

bool gb18030ToUtf16(std::string_view gb, std::u16string& out) {
    std::u16string result;
    if (!detail::decodeGb18030(gb, result)) return false;
    out = std::move(result);
    return true;
}

bool utf16ToGb18030(std::u16string_view utf16, std::string& out) {
    // Every Unicode character has a GB18030 form; only lone surrogates fail.
    std::string result;
    if (detail::loneSurrogateAt(utf16) != std::u16string_view::npos ||
        !detail::encodeGb18030(utf16, result))
        return false;
    out = std::move(result);
    return true;
}

bool gb18030ToUtf8(std::string_view gb, std::string& out) {
    std::u16string wide;
    if (!gb18030ToUtf16(gb, wide)) return false;
    out = utf16ToUtf8(wide);
    return true;
}

bool utf8ToGb18030(std::string_view utf8, std::string& out) {
    if (!isValidUtf8(utf8)) return false;
    return utf16ToGb18030(utf8ToUtf16(utf8), out);
}

std::u16string gb18030ToUtf16Lenient(std::string_view gb) {
    std::u16string out;
    if (gb18030ToUtf16(gb, out)) return out;
    // Slow path, only for damaged text: decode one sequence at a time so a
    // bad byte costs one U+FFFD and the bytes after it still decode.
    out.clear();
    for (std::size_t pos = 0; pos < gb.size();) {
        std::size_t length = sequenceLength(gb, pos);
        std::u16string piece;
        if (length != 0 && detail::decodeGb18030(gb.substr(pos, length), piece)) {
            out += piece;
        } else {
            out += u'\uFFFD';
            if (length == 0) length = 1;
        }
        pos += length;
    }
    return out;
}

std::string gb18030ToUtf8Lenient(std::string_view gb) {
    return utf16ToUtf8(gb18030ToUtf16Lenient(gb));
}

Gb18030Decoder::Gb18030Decoder() = default;
Gb18030Decoder::~Gb18030Decoder() = default;

std::string_view Gb18030Decoder::toUtf8Lenient(std::string_view gb, std::string& buffer) {
    if (onlyAscii(gb)) return gb;
    buffer = toUtf8Lenient(gb);
    return buffer;
}

// The same two paths as gb18030ToUtf16Lenient, in UTF-8 and through the one converter.
std::string Gb18030Decoder::toUtf8Lenient(std::string_view gb) {
    if (onlyAscii(gb)) return std::string(gb);
    if (!converter_) converter_ = std::make_unique<detail::Gb18030Converter>();
    std::string out;
    if (converter_->toUtf8(gb, out)) return out;
    out.clear();
    std::string piece;
    for (std::size_t pos = 0; pos < gb.size();) {
        std::size_t length = sequenceLength(gb, pos);
        if (length != 0 && converter_->toUtf8(gb.substr(pos, length), piece)) {
            out += piece;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD
            if (length == 0) length = 1;
        }
        pos += length;
    }
    return out;
}

}  // namespace cobranth::text
