// XmlDocument's edits, through paths and through resolved elements.
#include <new>
#include <string>
#include <vector>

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
    return d.addHeldAttribute(id, name, xml::encodeReferences(value));
}

std::uint32_t addChild(Impl& d, std::uint32_t parent, std::string_view name,
                       std::string_view text) {
    if (parent == xml::kNone || !xml::validName(name) || d.nodes.size() >= xml::kNone - 1)
        return xml::kNone;
    xml::Span nameSpan, textSpan;
    std::size_t before = d.bytes.size();
    if (!d.append(name, nameSpan) || !d.append(xml::encodeReferences(text), textSpan)) {
        d.bytes.resize(before);
        return xml::kNone;
    }
    std::uint32_t id = d.newNode(parent);
    d.nodes[id].name = nameSpan;
    d.nodes[id].text = textSpan;
    return id;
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
    try {
        Impl& d = *impl_;
        std::size_t index = 0;
        std::uint32_t id = xml::resolvePath(d, path, &index);
        if (id == xml::kNone || id == 0) return false;
        auto& siblings = d.nodes[d.nodes[id].parent].children;
        siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(index));
        std::vector<std::uint32_t> pending{id};
        d.release(pending);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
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
        std::string held;
        std::string_view value;
        if (s.live(from.index_) && s.findAttribute(s.nodes[from.index_], name, value))
            held = xml::recodeKeepingReferences(value);
        return d.addHeldAttribute(to.index_, name, held);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int XmlDocument::deleteMarkedChildren(XmlNode parent, const std::vector<unsigned char>& marks) {
    Impl& d = *impl_;
    if (!d.live(parent.index_)) return 0;
    try {
        auto& kids = d.nodes[parent.index_].children;
        std::vector<std::uint32_t> pending;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (i < marks.size() && marks[i] != 0)
                pending.push_back(kids[i]);
            else
                kids[kept++] = kids[i];
        }
        const int deleted = static_cast<int>(pending.size());
        kids.resize(kept);
        d.release(pending);
        return deleted;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace cobranth
