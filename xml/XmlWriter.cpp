#include "xml/XmlWriter.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace cobranth::xml {

namespace {

constexpr std::size_t kChunk = 1 << 16;

struct Writer {
    const Tree& tree;
    const SaveOptions& options;
    ByteSink& sink;
    std::string buf;

    void flush() {
        if (!buf.empty()) sink.write(buf.data(), buf.size());
        buf.clear();
    }
    void put(std::string_view s) {
        buf.append(s.data(), s.size());
        if (buf.size() >= kChunk) flush();
    }
    void newline(std::size_t depth) {
        put(options.lineEnd);
        if (options.indent.empty()) {
            // nothing to repeat
        } else if (options.indent.size() == 1) {
            buf.append(depth, options.indent[0]);
            if (buf.size() >= kChunk) flush();
        } else {
            for (std::size_t k = 0; k < depth; ++k) put(options.indent);
        }
    }
    bool openTag(std::uint32_t id, std::size_t depth);
    void endTag(std::uint32_t id, std::size_t depth) {
        const Node& node = tree.nodes[id];
        if (!node.children.empty()) newline(depth);
        put("</");
        put(tree.view(node.name));
        put(">");
    }
};

// One start tag (with its text) in one piece: size it, then copy. True when
// the element has content, so an end tag follows.
bool Writer::openTag(std::uint32_t id, std::size_t depth) {
    const Node& node = tree.nodes[id];
    const bool hasText = node.text.len > 0 || node.cdata;
    const bool leaf = !hasText && node.children.empty();
    std::size_t size = options.lineEnd.size() + depth * options.indent.size() + 1 + node.name.len +
                       (leaf ? 2 : 1 + node.text.len + (node.cdata ? 12 : 0));
    for (std::uint32_t a = 0; a < node.attrCount; ++a) {
        const Attr& attr = tree.attrs[node.attrFirst + a];
        size += 4 + attr.name.len + attr.value.len;
    }
    const std::size_t start = buf.size();
    buf.resize(start + size);
    char* p = &buf[start];
    auto copy = [&p](std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    };
    copy(options.lineEnd);
    if (options.indent.size() == 1) {
        std::memset(p, options.indent[0], depth);
        p += depth;
    } else if (!options.indent.empty()) {
        for (std::size_t k = 0; k < depth; ++k) copy(options.indent);
    }
    *p++ = '<';
    copy(tree.view(node.name));
    for (std::uint32_t a = 0; a < node.attrCount; ++a) {
        const Attr& attr = tree.attrs[node.attrFirst + a];
        *p++ = ' ';
        copy(tree.view(attr.name));
        *p++ = '=';
        *p++ = '"';
        copy(tree.view(attr.value));
        *p++ = '"';
    }
    if (leaf) {
        copy("/>");
    } else {
        *p++ = '>';
        if (node.cdata) copy("<![CDATA[");
        copy(tree.view(node.text));
        if (node.cdata) copy("]]>");
    }
    if (buf.size() >= kChunk) flush();
    return !leaf;
}

}  // namespace

void writeTree(const Tree& tree, const SaveOptions& options, ByteSink& sink) {
    Writer w{tree, options, sink, {}};
    w.buf.reserve(kChunk + 4096);
    w.put("<?xml version=\"1.0\" encoding=\"");
    w.put(options.encoding);
    w.put("\"?>");

    // Depth-first without recursion: each frame is a node and the next child to write.
    struct Frame {
        std::uint32_t node;
        std::size_t next;
    };
    std::vector<Frame> stack;
    if (w.openTag(0, 0)) stack.push_back(Frame{0, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Node& node = tree.nodes[top.node];
        if (top.next < node.children.size()) {
            std::uint32_t child = node.children[top.next++];
            if (w.openTag(child, stack.size())) stack.push_back(Frame{child, 0});
            continue;
        }
        std::uint32_t id = top.node;
        stack.pop_back();
        w.endTag(id, stack.size());
    }
    w.flush();
}

}  // namespace cobranth::xml
