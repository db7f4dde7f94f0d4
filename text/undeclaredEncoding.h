#pragma once
// Which encoding bytes are in when nothing declares one: the rule for XML
// files without a declaration and for plain text files alike.
#include <string_view>

namespace cobranth::text {

enum class UndeclaredEncoding {
    Gbk,   // GBK/GB18030, also plain ASCII (read alike in both)
    Utf8,  // UTF-8, holding at least one byte above ASCII
};

// UTF-8 when the bytes are valid UTF-8 and either hold a three-byte sequence
// (lead byte E0-EF: Chinese text in UTF-8 is made of them, while GBK text
// forms them only by rare chance) or are not valid GB18030; GBK otherwise,
// so GBK text that is UTF-8 by chance in two- or four-byte sequences only
// ("证券" D6 A4 C8 AF, "稹啊" F0 A1 B0 A1) stays GBK. One pass of 64 KB
// pieces, each looked at while it is in the cache; stops at the first piece
// that is not UTF-8.
UndeclaredEncoding undeclaredEncoding(std::string_view bytes);

}  // namespace cobranth::text
