#pragma once
// What encoding an XML file's bytes are in, and turning them into the one form
// the XML reader holds: GB18030/GBK bytes, so the "gb18030" declaration
// written on save describes what is saved.
#include <cstddef>
#include <string>

namespace cobranth::text {

enum class XmlBytesFate {
    Held,         // already GBK/GB18030 (or plain ASCII): kept byte for byte
    Converted,    // another encoding, now converted to GB18030
    Unsupported,  // declared in an encoding this platform cannot convert
    Invalid,      // bytes that are not valid in the encoding they must be in
};

struct XmlEncodingOutcome {
    XmlBytesFate fate = XmlBytesFate::Held;
    std::string encoding;    // the declared or detected encoding name, as written
    std::size_t offset = 0;  // Invalid: byte offset of the first bad byte in the input
    std::string reason;      // Unsupported/Invalid: one line, English
};

// Decides the encoding of `bytes` (byte-order mark, declaration, content) and
// converts them to GB18030 in place when needed. On Unsupported or Invalid the
// bytes are left as they were.
XmlEncodingOutcome bytesAsGb18030(std::string& bytes);

}  // namespace cobranth::text
