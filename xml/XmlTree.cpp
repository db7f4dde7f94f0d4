#include "xml/XmlTree.h"

#include "xml/XmlBytes.h"

namespace cobranth::xml {

bool Tree::findAttribute(const Node& node, std::string_view name, std::string_view& value) const {
    for (std::uint32_t a = 0; a < node.attrCount; ++a) {
        const Attr& attr = attrs[node.attrFirst + a];
        if (view(attr.name) == name) {
            value = view(attr.value);
            return true;
        }
    }
    return false;
}

bool Tree::hasAttribute(const Node& node, std::string_view name) const {
    // Names are never empty; length and first byte settle most comparisons.
    for (std::uint32_t a = 0; a < node.attrCount; ++a) {
        std::string_view other = view(attrs[node.attrFirst + a].name);
        if (other.size() == name.size() && other[0] == name[0] && other == name) return true;
    }
    return false;
}

bool Tree::append(std::string_view s, Span& span) {
    if (s.size() > kMaxBytes - bytes.size()) return false;
    span = Span{static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(s.size())};
    bytes.append(s.data(), s.size());
    return true;
}

bool Tree::addHeldAttribute(std::uint32_t id, std::string_view name, std::string_view held) {
    if (!validName(name) || hasAttribute(nodes[id], name)) return false;
    Span nameSpan, valueSpan;
    std::size_t before = bytes.size();
    if (!append(name, nameSpan) || !append(held, valueSpan)) {
        bytes.resize(before);
        return false;
    }
    addAttribute(id, nameSpan, valueSpan);
    return true;
}

void Tree::addAttribute(std::uint32_t id, Span name, Span value) {
    Node& node = nodes[id];
    // Keep a node's attributes contiguous: move them to the end first
    // unless they already are the last ones.
    if (node.attrCount == 0) {
        node.attrFirst = static_cast<std::uint32_t>(attrs.size());
    } else if (node.attrFirst + node.attrCount != attrs.size()) {
        auto first = static_cast<std::uint32_t>(attrs.size());
        for (std::uint32_t a = 0; a < node.attrCount; ++a)
            attrs.push_back(attrs[node.attrFirst + a]);
        node.attrFirst = first;
    }
    attrs.push_back(Attr{name, value});
    ++node.attrCount;
}

std::uint32_t Tree::newNode(std::uint32_t parent) {
    nodes.emplace_back();
    nodes.back().parent = parent;
    auto id = static_cast<std::uint32_t>(nodes.size() - 1);
    if (parent != kNone) nodes[parent].children.push_back(id);
    return id;
}

void Tree::release(std::vector<std::uint32_t>& pending) {
    while (!pending.empty()) {
        std::uint32_t k = pending.back();
        pending.pop_back();
        Node& node = nodes[k];
        pending.insert(pending.end(), node.children.begin(), node.children.end());
        std::vector<std::uint32_t>().swap(node.children);
        node.parent = kNone;
        node.attrCount = 0;
    }
}

void Tree::clear() {
    bytes.clear();
    bytes.shrink_to_fit();
    nodes.clear();
    nodes.shrink_to_fit();
    attrs.clear();
    attrs.shrink_to_fit();
    loaded = false;
}

}  // namespace cobranth::xml
