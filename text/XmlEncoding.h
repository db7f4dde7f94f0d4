#pragma once
// What encoding an XML file's bytes are in, and turning them into the one form
// the XML reader holds: GB18030/GBK bytes, so the "gb18030" declaration
// written on save describes what is saved.
#include <cstddef>
#include <string>

namespace cobranth::text {

enum class XmlBytesFate {
    Held,         // GBK/GB18030 (or plain ASCII): kept byte for byte
    Converted,    // another encoding, now converted to GB18030
    Unsupported,  // declared in an encoding this platform cannot convert
    Invalid,      // bytes that are not valid in the encoding they must be in
};

struct XmlEncodingOutcome {
    XmlBytesFate fate = XmlBytesFate::Held;
    // The encoding the bytes were read in: the declared name as written, or
    // the one found ("UTF-8", "UTF-16LE", "UTF-16BE", "GBK").
    std::string encoding;
    std::size_t offset = 0;  // Invalid: byte offset of the first bad byte in the input
    std::string reason;      // Unsupported/Invalid: one line, English
};

// Decides the encoding of `bytes` and converts them to GB18030 in place when
// needed. In order:
//  - a byte-order mark (UTF-8, UTF-16LE/BE), or "<?" laid out as UTF-16
//    without one, decides; a body that does not decode in it is Invalid;
//  - no declared encoding (or UTF-16/32 declared over 8-bit bytes): the
//    bytes decide (undeclaredEncoding.h): converted from UTF-8, or held as GBK;
//  - GB2312, GBK, GB18030, CP936 and their aliases: held;
//  - UTF-8: converted; bytes that are not UTF-8 but GB18030 are held; others
//    are Invalid;
//  - any other name: converted by the platform's converter (see Charset.h),
//    Unsupported when it has none, Invalid where the bytes are not in it.
// The declaration may follow whitespace, comments and processing
// instructions. On Unsupported or Invalid the bytes are left as they were.
// On Converted, `original` (when given) receives the bytes as they were,
// without a copy of them.
XmlEncodingOutcome bytesAsGb18030(std::string& bytes, std::string* original = nullptr);

}  // namespace cobranth::text
