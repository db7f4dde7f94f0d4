// Every conversion on POSIX goes through iconv: GB18030 both ways and the
// other encodings a declaration may name. UTF-8 is iconv's side; UTF-16 is
// built by our own portable code, so byte order never depends on iconv.
#include <iconv.h>

#include <cerrno>

#include "text/Gb18030.h"
#include "text/Utf.h"
#include "text/detail/Platform.h"

namespace cobranth::text::detail {

namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// Converts the whole input or nothing through an open descriptor, put back
// in its initial state first: any EILSEQ/EINVAL (a byte sequence the source
// cannot hold, or one cut short at the end) is Invalid at the first byte
// iconv could not take.
CharsetResult run(iconv_t cd, std::string_view in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string result(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t used = 0;
    CharsetResult outcome;
    bool flushed = false;
    while (!flushed) {
        char* dst = result.data() + used;
        std::size_t dstLeft = result.size() - used;
        // Once all input is taken, a null source flushes what the converter
        // still holds: a shift state, or a letter waiting for its accents
        // (windows-1255, -1258).
        bool flushing = srcLeft == 0;
        std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                                  : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = result.size() - dstLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            flushed = flushing;
        } else if (errno == E2BIG) {
            result.resize(result.size() * 2);
        } else {
            outcome = {CharsetStatus::Invalid, static_cast<std::size_t>(src - in.data())};
            break;
        }
    }
    if (outcome.status != CharsetStatus::Ok) return outcome;
    result.resize(used);
    out = std::move(result);
    return outcome;
}

CharsetResult convert(const char* to, const char* from, std::string_view in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == kNoDescriptor) return {CharsetStatus::Unsupported};
    const CharsetResult outcome = run(cd, in, out);
    iconv_close(cd);
    return outcome;
}

}  // namespace

bool decodeGb18030(std::string_view gb, std::u16string& out) {
    std::string utf8;
    if (convert("UTF-8", "GB18030", gb, utf8).status != CharsetStatus::Ok) return false;
    out = utf8ToUtf16(utf8);
    return true;
}

bool encodeGb18030(std::u16string_view utf16, std::string& out) {
    return convert("GB18030", "UTF-8", utf16ToUtf8(utf16), out).status == CharsetStatus::Ok;
}

CharsetResult decodeWithPlatform(const char* iconvName, unsigned /*codePage*/,
                                 std::string_view bytes, std::u16string& out) {
    std::string utf8;
    CharsetResult result = convert("UTF-8", iconvName, bytes, utf8);
    if (result.status != CharsetStatus::Ok) return result;
    // Some converters take bytes without giving their characters (BIG5
    // C7 5E); back the other way they tell.
    std::string back;
    if (convert(iconvName, "UTF-8", utf8, back).status != CharsetStatus::Ok || back != bytes)
        return {CharsetStatus::NotReversible};
    out = utf8ToUtf16(utf8);
    return result;
}

Gb18030Converter::Gb18030Converter() {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd != kNoDescriptor) handle_ = cd;
}

Gb18030Converter::~Gb18030Converter() {
    if (handle_) iconv_close(static_cast<iconv_t>(handle_));
}

bool Gb18030Converter::toUtf8(std::string_view gb, std::string& out) {
    return handle_ && run(static_cast<iconv_t>(handle_), gb, out).status == CharsetStatus::Ok;
}

}  // namespace cobranth::text::detail
