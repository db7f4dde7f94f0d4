// The document type declaration, which is skipped, and the general entities
// it declares, which the document may then not use.
#include <string>
#include <string_view>

#include "xml/XmlBytes.h"
#include "xml/XmlParserState.h"

namespace cobranth::xml::detail {

// Skipped to its closing '>', stepping over quoted texts and an internal
// subset with its comments and processing instructions.
bool Parser::doctype() {
    const std::size_t i = i_;
    if (!tree_.nodes.empty())
        return fail(XmlStatus::BadMarkup, i, "document type declaration after the root element");
    std::size_t k = i + 9;
    int depth = 0;
    while (k < n_) {
        const char c = s_[k];
        std::size_t skipTo = k + unitLength(src_, k);
        if (c == '"' || c == '\'') {
            const std::size_t q = findUnit(src_, k + 1, c);
            skipTo = q == npos ? n_ : q + 1;
        } else if (depth > 0 && startsWith(src_, k, "<!--")) {
            const std::size_t e = findUnits(src_, k + 4, "-->");
            skipTo = e == npos ? n_ : e + 3;
        } else if (depth > 0 && startsWith(src_, k, "<?")) {
            const std::size_t e = findUnits(src_, k + 2, "?>");
            skipTo = e == npos ? n_ : e + 2;
        } else if (depth > 0 && startsWith(src_, k, "<!ENTITY")) {
            declaredEntity(k + 8);
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            break;
        }
        k = skipTo;
    }
    if (k >= n_) return fail(XmlStatus::Unterminated, i, "unterminated document type declaration");
    i_ = k + 1;
    doctypeEnd_ = i_;
    return true;
}

// The name of a general entity declared at `k` (after "<!ENTITY"); a
// parameter entity ("% name") is used only inside the document type, which
// is not kept anyway.
inline void Parser::declaredEntity(std::size_t k) {
    const std::size_t a = skipSpaces(k);
    if (a == k || s_[a] == '%') return;
    const std::size_t e = skipName(a);
    const std::string_view name = src_.substr(a, e - a);
    for (std::string_view predefined : {"amp", "lt", "gt", "quot", "apos"})
        if (name == predefined) return;
    if (!name.empty()) entities_.push_back(name);
}

// The save drops the document type, so a reference to an entity it declares
// would be left undefined (and a copy would carry it into another file):
// such a document is refused, not read otherwise than it means.
bool Parser::declaredEntitiesUnused() {
    const std::string_view rest = src_.substr(doctypeEnd_);
    for (std::string_view name : entities_) {
        for (std::size_t at = rest.find('&'); at != npos; at = rest.find('&', at + 1)) {
            if (rest.compare(at + 1, name.size(), name) == 0 &&
                at + 1 + name.size() < rest.size() && rest[at + 1 + name.size()] == ';')
                return fail(XmlStatus::UnsupportedEntity, doctypeEnd_ + at,
                            "the document type declares the entity " + std::string(name) +
                                ", which the document uses; such entities are not supported");
        }
    }
    return true;
}

}  // namespace cobranth::xml::detail
