#include "text/XmlEncoding.h"

#include <string_view>

#include "text/Gb18030.h"

namespace cobranth::text {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The encoding name of a leading declaration, lower-cased; empty if none.
std::string declaredEncoding(std::string_view bytes) {
    if (!startsWith(bytes, "<?xml")) return {};
    std::size_t end = bytes.find("?>");
    std::string_view decl(bytes.data(), end == std::string_view::npos ? 0 : end);
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    std::size_t q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos) return {};
    std::size_t qe = decl.find(decl[q], q + 1);
    if (qe == std::string_view::npos) return {};
    std::string name(decl.substr(q + 1, qe - q - 1));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

}  // namespace

XmlEncodingOutcome bytesAsGb18030(std::string& bytes) {
    XmlEncodingOutcome outcome;
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        bool little = bytes[0] == '\xFF';
        outcome.encoding = little ? "UTF-16LE" : "UTF-16BE";
        std::u16string wide;
        wide.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
            auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
            wide.push_back(static_cast<char16_t>(lo | (hi << 8)));
        }
        std::string gb;
        if (utf16ToGb18030(wide, gb)) {
            bytes = std::move(gb);
            outcome.fate = XmlBytesFate::Converted;
        }
        return outcome;
    }
    bool bom = startsWith(bytes, "\xEF\xBB\xBF");
    if (bom) bytes.erase(0, 3);
    std::string declared = bom ? std::string("utf-8") : declaredEncoding(bytes);
    outcome.encoding = declared;
    if ((declared != "utf-8" && declared != "utf8") || !isValidUtf8(bytes)) return outcome;
    std::string gb;
    if (utf8ToGb18030(bytes, gb)) {
        bytes = std::move(gb);
        outcome.fate = XmlBytesFate::Converted;
    }
    return outcome;
}

}  // namespace cobranth::text
