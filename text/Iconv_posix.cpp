// GB18030 through iconv. UTF-8 is iconv's side; UTF-16 is built by our own
// portable code, so byte order never depends on iconv's choice.
#include <iconv.h>

#include <cerrno>

#include "text/Gb18030.h"
#include "text/detail/Platform.h"

namespace cobranth::text::detail {

namespace {

// Converts the whole input or nothing: any EILSEQ/EINVAL (a byte sequence
// the source cannot hold, or one cut short at the end) is a failure.
bool convert(const char* to, const char* from, std::string_view in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        char* dst = result.data() + used;
        std::size_t dstLeft = result.size() - used;
        // A null source flushes any shift state once all input is taken.
        std::size_t rc = srcLeft != 0 ? iconv(cd, &src, &srcLeft, &dst, &dstLeft)
                                      : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        used = result.size() - dstLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            if (srcLeft == 0) break;
            continue;
        }
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        result.resize(result.size() * 2);
    }
    iconv_close(cd);
    if (!ok) return false;
    result.resize(used);
    out = std::move(result);
    return true;
}

}  // namespace

bool decodeGb18030(std::string_view gb, std::u16string& out) {
    std::string utf8;
    if (!convert("UTF-8", "GB18030", gb, utf8)) return false;
    out = utf8ToUtf16(utf8);
    return true;
}

bool encodeGb18030(std::u16string_view utf16, std::string& out) {
    return convert("GB18030", "UTF-8", utf16ToUtf8(utf16), out);
}

}  // namespace cobranth::text::detail
