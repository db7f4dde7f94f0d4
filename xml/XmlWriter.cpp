#include "xml/XmlWriter.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace cobranth::xml {

namespace {

constexpr std::string_view kDeclOpen = "<?xml version=\"1.0\" encoding=\"";
constexpr std::string_view kDeclClose = "\"?>";
constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";

// An element with neither text nor children is written as "<name/>".
bool isLeaf(const Node& node) { return node.text.len == 0 && !node.cdata && node.childCount == 0; }

// Depth-first without recursion: `visit.start(id, depth)` for every element,
// `visit.end(id, depth)` after the children of each that is no leaf. Either
// returning false stops the walk.
template <typename Visit>
bool walk(const Tree& tree, Visit& visit) {
    struct Frame {
        std::uint32_t node;
        std::uint32_t next;  // the next child to visit
    };
    // Holds the open elements from the root down, so its size doubles as the depth: with only the
    // root open it is 1, the depth of the root's children. Nesting is bounded by memory, not by
    // the call stack.
    std::vector<Frame> stack;
    if (!visit.start(0, 0)) return false;
    if (!isLeaf(tree.nodes[0])) stack.push_back(Frame{0, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Node& node = tree.nodes[top.node];
        if (top.next < node.childCount) {
            // The index moves on before the push below, which may reallocate the stack and leave
            // `top` dangling; `top` is not used after that.
            const std::uint32_t child = tree.children(node)[top.next++];
            if (!visit.start(child, stack.size())) return false;
            if (!isLeaf(tree.nodes[child])) stack.push_back(Frame{child, 0});
            continue;
        }
        const std::uint32_t id = top.node;
        stack.pop_back();
        // After the pop the size is again the depth that this element's start was given.
        if (!visit.end(id, stack.size())) return false;
    }
    return true;
}

// The sizes of the pieces, shared by the count and the writing so that the two agree.
struct Layout {
    const SaveOptions& options;

    std::size_t declaration() const {
        return kDeclOpen.size() + options.encoding.size() + kDeclClose.size();
    }
    // The break goes before a tag, not after it, so the root starts on the line after the
    // declaration and nothing follows the last end tag.
    std::size_t newline(std::size_t depth) const {
        return options.lineEnd.size() + depth * options.indent.size();
    }
    // With a one-byte line end, a leaf `<a x="1"/>` at depth 0 counts 1 + 1 + 1, then 4 + 1 + 1
    // for the attribute, then 2 for the close: 11 bytes.
    std::size_t startTag(const Tree& tree, const Node& node, std::size_t depth) const {
        std::size_t size = newline(depth) + 1 + node.name.len + node.savedAttrs;
        for (std::uint32_t a = 0; a < node.attrCount; ++a) {
            const Attr& attr = tree.attrs[node.attrFirst + a];
            size += 4 + attr.name.len + attr.value.len;  // ` name="value"`
        }
        if (isLeaf(node)) return size + 2;
        size += 1 + node.text.len;
        return node.cdata ? size + kCdataOpen.size() + kCdataClose.size() : size;
    }
    std::size_t endTag(const Node& node, std::size_t depth) const {
        // An element with text but no children is closed on the same line, since a break there
        // would become part of its text.
        return (node.childCount > 0 ? newline(depth) : 0) + 3 + node.name.len;
    }
};

struct Counter {
    const Tree& tree;
    Layout layout;
    std::uint64_t limit;
    std::uint64_t total = 0;

    bool add(std::size_t size) {
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        // Saturates instead of wrapping, so a huge total cannot come out small and pass the limit.
        total = size > most - total ? most : total + size;
        return total <= limit;
    }
    bool start(std::uint32_t id, std::size_t depth) {
        return add(layout.startTag(tree, tree.nodes[id], depth));
    }
    bool end(std::uint32_t id, std::size_t depth) {
        return add(layout.endTag(tree.nodes[id], depth));
    }
};

char* copy(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

struct Writer {
    const Tree& tree;
    Layout layout;
    Output& out;

    char* newline(char* p, std::size_t depth) const {
        const std::string& indent = layout.options.indent;
        p = copy(p, layout.options.lineEnd);
        // A one-byte indent is filled in a single call; other widths are copied once per level,
        // and an empty one adds nothing.
        if (indent.size() == 1) {
            std::memset(p, indent[0], depth);
            return p + depth;
        }
        for (std::size_t k = 0; k < depth && !indent.empty(); ++k) p = copy(p, indent);
        return p;
    }
    bool declaration() {
        char* p = out.take(layout.declaration());
        if (!p) return false;
        p = copy(p, kDeclOpen);
        p = copy(p, layout.options.encoding);
        copy(p, kDeclClose);
        return true;
    }
    // One start tag with its text, in one piece.
    bool start(std::uint32_t id, std::size_t depth) {
        const Node& node = tree.nodes[id];
        // The pieces below must add up to exactly this size, so any change to them needs the same
        // change in Layout::startTag.
        char* p = out.take(layout.startTag(tree, node, depth));
        if (!p) return false;
        p = newline(p, depth);
        *p++ = '<';
        p = copy(p, tree.view(node.name));
        // No space is put in before this run, so it has to bring its own, and its length must
        // equal node.savedAttrs.
        p = copy(p, tree.savedAttributes(node));
        for (std::uint32_t a = 0; a < node.attrCount; ++a) {
            const Attr& attr = tree.attrs[node.attrFirst + a];
            *p++ = ' ';
            p = copy(p, tree.view(attr.name));
            *p++ = '=';
            *p++ = '"';
            p = copy(p, tree.view(attr.value));
            *p++ = '"';
        }
        if (isLeaf(node)) {
            copy(p, "/>");
            return true;
        }
        *p++ = '>';
        if (node.cdata) p = copy(p, kCdataOpen);
        p = copy(p, tree.view(node.text));
        if (node.cdata) copy(p, kCdataClose);
        return true;
    }
    bool end(std::uint32_t id, std::size_t depth) {
        const Node& node = tree.nodes[id];
        char* p = out.take(layout.endTag(node, depth));
        if (!p) return false;
        // Must test the same condition as Layout::endTag, or the bytes written differ from the
        // room taken.
        if (node.childCount > 0) p = newline(p, depth);
        p = copy(p, "</");
        p = copy(p, tree.view(node.name));
        *p = '>';
        return true;
    }
};

}  // namespace

std::uint64_t savedSize(const Tree& tree, const SaveOptions& options, std::uint64_t limit) {
    if (!tree.loaded) return 0;
    Counter counter{tree, Layout{options}, limit};
    // A declaration that alone passes the limit skips the walk.
    if (counter.add(counter.layout.declaration())) walk(tree, counter);
    return counter.total;
}

std::size_t deepestLevel(const Tree& tree) {
    if (!tree.loaded) return 0;
    struct Deepest {
        std::size_t depth = 0;
        bool start(std::uint32_t, std::size_t at) {
            depth = at > depth ? at : depth;
            return true;
        }
        bool end(std::uint32_t, std::size_t) { return true; }
    } deepest;
    walk(tree, deepest);
    return deepest.depth + 1;
}

bool writeTree(const Tree& tree, const SaveOptions& options, Output& out) {
    Writer writer{tree, Layout{options}, out};
    return writer.declaration() && walk(tree, writer);
}

}  // namespace cobranth::xml
