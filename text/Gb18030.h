#pragma once
// Conversions between the pool files' GB18030/GBK bytes and Unicode.
// GB18030 is a superset of GBK and GB2312, so one decoder serves every pool file.
// Linux uses iconv, Windows code page 54936 (or a table built from 936 where
// the system lacks it); never the system code page.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace cobranth::text {

// Whether the bytes are GB18030 throughout (GBK and plain ASCII are).
bool isValidGb18030(std::string_view gb);

// Whole-text conversions. On a byte sequence the source encoding cannot hold
// they return false and leave `out` unchanged.
bool gb18030ToUtf16(std::string_view gb, std::u16string& out);
bool utf16ToGb18030(std::u16string_view utf16, std::string& out);
bool gb18030ToUtf8(std::string_view gb, std::string& out);
bool utf8ToGb18030(std::string_view utf8, std::string& out);

// Lenient forms for display: undecodable bytes become U+FFFD instead of failing.
std::u16string gb18030ToUtf16Lenient(std::string_view gb);
std::string gb18030ToUtf8Lenient(std::string_view gb);

namespace detail {
class Gb18030Converter;
}

// One converter for the many texts of one command (every value of a
// listing), made by the caller and handed to what decodes them: the
// platform's converter is opened once, on the first text that needs it,
// instead of once a text; a text of ASCII bytes alone is its own UTF-8 and
// needs none. Gives what gb18030ToUtf8Lenient gives, byte for byte.
class Gb18030Decoder {
public:
    Gb18030Decoder();
    ~Gb18030Decoder();
    Gb18030Decoder(const Gb18030Decoder&) = delete;
    Gb18030Decoder& operator=(const Gb18030Decoder&) = delete;

    std::string toUtf8Lenient(std::string_view gb);
    // The same without a copy where none is needed: `gb` itself when it is
    // ASCII, else the text converted into `buffer`.
    std::string_view toUtf8Lenient(std::string_view gb, std::string& buffer);

private:
    std::unique_ptr<detail::Gb18030Converter> converter_;
};

}  // namespace cobranth::text
