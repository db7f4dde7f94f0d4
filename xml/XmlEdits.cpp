// XmlDocument's edits, through paths and through resolved elements. Each
// leaves the tree as it was when it fails, running out of memory included.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "xml/XmlBytes.h"
#include "xml/XmlDocument.h"
#include "xml/XmlPath.h"
#include "xml/XmlReferences.h"
#include "xml/XmlTree.h"

namespace cobranth {

namespace {

using Impl = xml::Document;

bool addAttribute(Impl& d, std::uint32_t id, std::string_view name, std::string_view value) {
    if (id == xml::kNone) return false;
    d.scratch.clear();
    xml::appendEscaped(value, d.scratch);
    return d.addHeldAttribute(id, name, d.scratch);
}

std::uint32_t addChild(Impl& d, std::uint32_t parent, std::string_view name,
                       std::string_view text) {
    if (parent == xml::kNone || !xml::validName(name)) return xml::kNone;
    d.scratch.clear();
    xml::appendEscaped(text, d.scratch);
    return d.addChild(parent, name, d.scratch);
}

// Names a copy may add to element `id`: each a name, none twice, none the element has.
bool namesFree(const Impl& d, std::uint32_t id, const std::vector<std::string>& names) {
    const xml::Node& node = d.nodes[id];
    const bool bare = node.savedAttrs == 0 && node.attrCount == 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (!xml::validName(name) || (!bare && d.hasAttribute(node, name))) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (names[j].size() == name.size() &&
                xml::sameBytes(names[j].data(), name.data(), name.size()))
                return false;
        }
    }
    return true;
}

// The attributes `names` of element `from` of `s` into `found` (empty values
// where it has none); the size of their save form when every value is plain,
// else 0.
std::size_t findCopies(const Impl& s, std::uint32_t from, const std::vector<std::string>& names,
                       std::vector<xml::AttributeCursor::Found>& found) {
    std::size_t size = 0;
    for (const std::string& name : names) size += name.size() + 4;  // ` name=""`
    if (!s.live(from)) {
        found.assign(names.size(), xml::AttributeCursor::Found{});
        return size;
    }
    found.resize(names.size());
    xml::AttributeCursor cursor(s, s.nodes[from]);
    bool plain = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!cursor.find(names[i], found[i])) {
            found[i] = xml::AttributeCursor::Found{};
            continue;
        }
        plain = plain && found[i].plain;
        size += found[i].value.size();
    }
    return plain ? size : 0;
}

// Appends the copies of `found` in save form to `out`, each value as
// copyAttribute would give it.
void appendCopies(std::string& out, const std::vector<std::string>& names,
                  const std::vector<xml::AttributeCursor::Found>& found, std::size_t plainSize) {
    if (plainSize == 0) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            out += ' ';
            out += names[i];
            out += "=\"";
            xml::appendRecodedKeepingReferences(found[i].value, out);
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
    if (whole.size() == plainSize) {
        out.append(whole.data(), whole.size());
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + plainSize);
    char* p = out.data() + start;
    std::string_view same;  // source bytes still to copy
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view piece = found[i].piece;
        if (!piece.empty() && piece.data() == same.data() + same.size()) {
            same = std::string_view(same.data(), same.size() + piece.size());
            continue;
        }
        p = xml::copyBytes(p, same.data(), same.size());
        same = piece;
        if (!piece.empty()) continue;
        *p++ = ' ';
        p = xml::copyBytes(p, names[i].data(), names[i].size());
        *p++ = '=';
        *p++ = '"';
        p = xml::copyBytes(p, found[i].value.data(), found[i].value.size());
        *p++ = '"';
    }
    xml::copyBytes(p, same.data(), same.size());
}

// `names`, then the name of every other attribute of element `from` of `s`
// in the element's order: its saved run, then those it holds one by one.
void listedThenOthers(const Impl& s, std::uint32_t from, const std::vector<std::string>& names,
                      std::vector<std::string>& all) {
    all.assign(names.begin(), names.end());
    if (!s.live(from)) return;
    const xml::Node& node = s.nodes[from];
    const auto addUnlisted = [&](std::string_view name) {
        for (const std::string& listed : names) {
            if (listed == name) return;
        }
        all.emplace_back(name);
    };
    // The saved run is ` name="value"` repeated: names hold no '=', values no '"'.
    const std::string_view run = s.savedAttributes(node);
    for (std::size_t at = 0; at < run.size();) {
        const std::size_t equals = run.find('=', at);
        addUnlisted(run.substr(at + 1, equals - at - 1));
        at = run.find('"', equals + 2) + 1;
    }
    for (std::uint32_t a = 0; a < node.attrCount; ++a)
        addUnlisted(s.view(s.attrs[node.attrFirst + a].name));
}

}  // namespace

bool XmlDocument::setAttribute(std::string_view path, std::string_view name,
                               std::string_view value) {
    try {
        return addAttribute(*impl_, xml::resolvePath(*impl_, path), name, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::insertChild(std::string_view path, std::string_view name, std::string_view text) {
    try {
        return addChild(*impl_, xml::resolvePath(*impl_, path), name, text) != xml::kNone;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::deleteElement(std::string_view path) {
    Impl& d = *impl_;
    std::size_t index = 0;
    const std::uint32_t id = xml::resolvePath(d, path, &index);
    if (id == xml::kNone || id == 0) return false;
    xml::Node& parent = d.nodes[d.nodes[id].parent];
    std::uint32_t* kids = d.kids.data() + parent.childFirst;
    std::copy(kids + index + 1, kids + parent.childCount, kids + index);
    --parent.childCount;
    d.release(id);
    return true;
}

bool XmlDocument::setAttribute(XmlNode node, std::string_view name, std::string_view value) {
    if (!impl_->live(node.index_)) return false;
    try {
        return addAttribute(*impl_, node.index_, name, value);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

XmlNode XmlDocument::insertChild(XmlNode parent, std::string_view name, std::string_view text) {
    if (!impl_->live(parent.index_)) return XmlNode();
    try {
        const std::uint32_t id = addChild(*impl_, parent.index_, name, text);
        return id == xml::kNone ? XmlNode() : XmlNode(id);
    } catch (const std::bad_alloc&) {
        return XmlNode();
    }
}

bool XmlDocument::copyAttribute(XmlNode to, const XmlDocument& source, XmlNode from,
                                std::string_view name) {
    Impl& d = *impl_;
    const Impl& s = *source.impl_;
    if (!d.live(to.index_)) return false;
    try {
        // Recoded aside first: the source may be this document, whose bytes grow.
        d.scratch.clear();
        std::string_view held;
        if (s.live(from.index_) && s.findAttribute(s.nodes[from.index_], name, held))
            xml::appendRecodedKeepingReferences(held, d.scratch);
        return d.addHeldAttribute(to.index_, name, d.scratch);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocument::copyAttributes(XmlNode to, const XmlDocument& source, XmlNode from,
                                 const std::vector<std::string>& listed, OtherAttributes others) {
    Impl& d = *impl_;
    const Impl& s = *source.impl_;
    if (!d.live(to.index_)) return false;
    const std::size_t before = d.added.size();
    try {
        if (others == OtherAttributes::CopyAfter)
            listedThenOthers(s, from.index_, listed, d.scratchNames);
        const std::vector<std::string>& names =
            others == OtherAttributes::CopyAfter ? d.scratchNames : listed;
        if (!namesFree(d, to.index_, names)) return false;
        const std::size_t plainSize = findCopies(s, from.index_, names, d.scratchFound);
        // Straight behind the added bytes, unless the source is this
        // document: its values may be among them and would move.
        if (&s != &d) {
            appendCopies(d.added, names, d.scratchFound, plainSize);
        } else {
            d.scratch.clear();
            appendCopies(d.scratch, names, d.scratchFound, plainSize);
            d.added += d.scratch;
        }
        if (d.addAttributeRun(to.index_, before, names.size())) return true;
    } catch (const std::bad_alloc&) {
    }
    d.added.resize(before);
    return false;
}

void XmlDocument::reserveForCopies(XmlNode to, const XmlDocument& source, XmlNode from, int first) {
    Impl& d = *impl_;
    const Impl& s = *source.impl_;
    if (!d.live(to.index_) || !s.live(from.index_)) return;
    // A copy's bytes: its name and its attributes as the source saves them.
    constexpr std::size_t kNameRoom = 8;
    const xml::Node& parent = s.nodes[from.index_];
    std::size_t count = 0, bytes = 0;
    for (std::uint32_t i = first > 1 ? static_cast<std::uint32_t>(first - 1) : 0;
         i < parent.childCount; ++i, ++count) {
        const xml::Node& child = s.nodes[s.children(parent)[i]];
        bytes += kNameRoom + child.savedAttrs;
        for (std::uint32_t a = 0; a < child.attrCount; ++a) {
            const xml::Attr& attr = s.attrs[child.attrFirst + a];
            bytes += 4 + attr.name.len + attr.value.len;  // ` name="value"`
        }
    }
    try {
        d.nodes.reserve(d.nodes.size() + count);
        d.added.reserve(d.added.size() + bytes);
        d.roomForChildren(to.index_, count);
    } catch (const std::bad_alloc&) {
        // Room is a hint: the copies grow the tree as they come.
    }
}

int XmlDocument::deleteMarkedChildren(XmlNode parent, const std::vector<unsigned char>& marks) {
    Impl& d = *impl_;
    if (!d.live(parent.index_)) return 0;
    xml::Node& node = d.nodes[parent.index_];
    std::uint32_t* kids = d.kids.data() + node.childFirst;
    const std::size_t marked = std::min<std::size_t>(marks.size(), node.childCount);
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < node.childCount; ++i) {
        if (i < marked && marks[i] != 0)
            d.release(kids[i]);
        else
            kids[kept++] = kids[i];
    }
    const int deleted = static_cast<int>(node.childCount - kept);
    node.childCount = kept;
    return deleted;
}

}  // namespace cobranth
