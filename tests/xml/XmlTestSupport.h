#pragma once
// Helpers for the XmlDocument tests: the declaration every save starts with,
// and one-call open-then-serialise.
#include <string>
#include <string_view>

#include "xml/ByteSink.h"
#include "xml/XmlDocument.h"

namespace cobranth::testing {

inline const std::string kDecl = "<?xml version=\"1.0\" encoding=\"gb18030\"?>";

// The bytes a document opened from `input` saves as; "<open failed: reason>" otherwise.
inline std::string savedForm(std::string_view input) {
    XmlDocument doc;
    if (!doc.openBytes(input)) return "<open failed: " + doc.lastError().reason + ">";
    StringSink sink;
    if (!doc.serialise(sink)) return "<serialise failed>";
    return sink.bytes;
}

inline std::string serialised(const XmlDocument& doc) {
    StringSink sink;
    if (!doc.serialise(sink)) return "<serialise failed>";
    return sink.bytes;
}

}  // namespace cobranth::testing
