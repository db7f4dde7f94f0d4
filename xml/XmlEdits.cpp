// XmlDocument's edits, through paths and through resolved elements. Each
// leaves the tree as it was when it fails, running out of memory included.
#include <algorithm>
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
    xml::appendEncoded(value, d.scratch);
    return d.addHeldAttribute(id, name, d.scratch);
}

std::uint32_t addChild(Impl& d, std::uint32_t parent, std::string_view name,
                       std::string_view text) {
    if (parent == xml::kNone || !xml::validName(name)) return xml::kNone;
    d.scratch.clear();
    xml::appendEncoded(text, d.scratch);
    return d.addChild(parent, name, d.scratch);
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
