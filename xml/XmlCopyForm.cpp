/*
 * Builds the bytes of copied attributes in two steps that share `names`, `found` and a size.
 * findCopies looks the names up and adds up the exact size, and appendCopies writes from those
 * results, so both need the same lists. A size of 0 sends appendCopies down the route that recodes
 * each value. listedThenOthers can run first, to widen the list of names.
 */
#include "xml/XmlCopyForm.h"

#include <string_view>

#include "xml/XmlBytes.h"
#include "xml/XmlReferences.h"

namespace cobranth::xml {

std::size_t findCopies(const Tree& s, std::uint32_t from, const std::vector<std::string>& names,
                       std::vector<AttributeCursor::Found>& found) {
    std::size_t size = 0;
    for (const std::string& name : names) size += name.size() + 4;  // ` name=""`
    // Without a live element each name is still written, with an empty value: for `a` and `bc` the
    // size is 5 + 6 = 11, the length of ` a="" bc=""`.
    if (!s.live(from)) {
        found.assign(names.size(), AttributeCursor::Found{});
        return size;
    }
    found.resize(names.size());
    AttributeCursor cursor(s, s.nodes[from]);
    bool plain = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!cursor.find(names[i], found[i])) {
            // `found` may be reused from an earlier copy, so a miss has to clear the old value.
            found[i] = AttributeCursor::Found{};
            continue;
        }
        plain = plain && found[i].plain;
        size += found[i].value.size();
    }
    return plain ? size : 0;
}

void appendCopies(std::string& out, const std::vector<std::string>& names,
                  const std::vector<AttributeCursor::Found>& found, std::size_t plainSize) {
    if (plainSize == 0) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            out += ' ';
            out += names[i];
            out += "=\"";
            appendRecodedKeepingReferences(found[i].value, out);
            out += '"';
        }
        return;
    }
    // Every value goes as it is, so attributes the source's run holds side by
    // side in the same order go as one piece of its bytes: often all of them.
    std::string_view whole = found.empty() ? std::string_view() : found[0].piece;
    for (std::size_t i = 1; i < found.size() && !whole.empty(); ++i) {
        const std::string_view piece = found[i].piece;
        const bool follows = !piece.empty() && piece.data() == whole.data() + whole.size();
        whole = follows ? std::string_view(whole.data(), whole.size() + piece.size()) : "";
    }
    // A gap or a missing attribute leaves `whole` empty, which can't match here because plainSize
    // is not 0.
    if (whole.size() == plainSize) {
        out.append(whole.data(), whole.size());
        return;
    }
    const std::size_t start = out.size();
    // The raw writes below have no bounds check: they rely on plainSize being exact.
    out.resize(start + plainSize);
    char* p = out.data() + start;
    std::string_view same;  // source bytes still to copy
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view piece = found[i].piece;
        if (!piece.empty() && piece.data() == same.data() + same.size()) {
            same = std::string_view(same.data(), same.size() + piece.size());
            continue;
        }
        // The pending bytes go out before this attribute, which keeps list order.
        p = copyBytes(p, same.data(), same.size());
        same = piece;
        if (!piece.empty()) continue;
        *p++ = ' ';
        p = copyBytes(p, names[i].data(), names[i].size());
        *p++ = '=';
        *p++ = '"';
        p = copyBytes(p, found[i].value.data(), found[i].value.size());
        *p++ = '"';
    }
    // The last pending stretch has no later attribute to flush it.
    copyBytes(p, same.data(), same.size());
}

void listedThenOthers(const Tree& s, std::uint32_t from, const std::vector<std::string>& names,
                      std::vector<std::string>& all) {
    all.assign(names.begin(), names.end());
    if (!s.live(from)) return;
    const Node& node = s.nodes[from];
    const auto addUnlisted = [&](std::string_view name) {
        for (const std::string& listed : names) {
            if (listed == name) return;
        }
        all.emplace_back(name);
    };
    // The saved run is ` name="value"` repeated: names hold no '=', values no '"'.
    const std::string_view run = s.savedAttributes(node);
    // In ` a="1" b="2"` the first `equals` is 2, the name is `a`, and `at` moves to 6, the space
    // before `b`.
    for (std::size_t at = 0; at < run.size();) {
        const std::size_t equals = run.find('=', at);
        addUnlisted(run.substr(at + 1, equals - at - 1));
        at = run.find('"', equals + 2) + 1;
    }
    for (std::uint32_t a = 0; a < node.attrCount; ++a)
        addUnlisted(s.view(s.attrs[node.attrFirst + a].name));
}

}  // namespace cobranth::xml
