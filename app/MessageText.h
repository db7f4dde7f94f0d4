#pragma once
// Pieces of the window's messages: numbers, joins and file names as UTF-16.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "text/Gb18030.h"
#include "text/Utf.h"

namespace cobranth {

// Between two failures said in one message.
inline constexpr char16_t kFailuresJoin[] = u"；";

inline std::u16string digits(long long n) {
    std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// Pieces appended one after the other (gcc takes `literal + temporary` for an
// overlapping copy and warns).
inline std::u16string concat(std::initializer_list<std::u16string_view> pieces) {
    std::u16string text;
    for (std::u16string_view piece : pieces) text.append(piece.data(), piece.size());
    return text;
}

inline std::u16string fileNameOf(const std::filesystem::path& file) {
    return file.filename().u16string();
}

// A window text as a list line's GBK bytes. GB18030 holds every character; a
// lone surrogate is the only thing that does not convert, and a name with one
// still shows.
inline std::string listLineBytes(const std::u16string& text) {
    std::string out;
    if (!text::utf16ToGb18030(text, out))
        text::utf16ToGb18030(text::utf8ToUtf16(text::utf16ToUtf8(text)), out);
    return out;
}

// A count label's text: "共有 N 支股票".
inline std::u16string memberCountText(long long members) {
    return concat({u"共有 ", digits(members), u" 支股票"});
}

}  // namespace cobranth
