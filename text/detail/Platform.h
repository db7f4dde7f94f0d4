#pragma once
// Private to text/: what each platform's own converter provides. The _posix.cpp
// files implement it with iconv, the _win.cpp files with code pages.
#include <cstddef>
#include <string>
#include <string_view>

#include "text/CharsetResult.h"

namespace cobranth::text::detail {

// GB18030 both ways (Iconv_posix.cpp, Gb18030_win.cpp). False on any byte
// sequence or character the target cannot hold.
bool decodeGb18030(std::string_view gb, std::u16string& out);
bool encodeGb18030(std::u16string_view utf16, std::string& out);

// GB18030 to UTF-8 for many texts in a row (Iconv_posix.cpp keeps one iconv
// descriptor open; Gb18030_win.cpp needs no state). False on any byte
// sequence GB18030 cannot hold, `out` then unspecified.
class Gb18030Converter {
public:
    Gb18030Converter();
    ~Gb18030Converter();
    Gb18030Converter(const Gb18030Converter&) = delete;
    Gb18030Converter& operator=(const Gb18030Converter&) = delete;
    bool toUtf8(std::string_view gb, std::string& out);

private:
    void* handle_ = nullptr;  // the platform's converter, when it has one
};

// Another encoding to UTF-16 (Iconv_posix.cpp, Charset_win.cpp): iconv is
// asked for `iconvName`, Windows for `codePage` (0: none, Unsupported).
// NotReversible when the text does not convert back to `bytes`. `out` is
// changed only on Ok.
CharsetResult decodeWithPlatform(const char* iconvName, unsigned codePage, std::string_view bytes,
                                 std::u16string& out);

}  // namespace cobranth::text::detail
