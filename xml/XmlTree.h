#pragma once
// The tree behind XmlDocument, shared by its parts (parser, paths, writer,
// reads and edits); not for use outside xml/.
//
// Positions are 32-bit to keep the tree small: larger files are refused.
// Names, values and texts are spans of `bytes` in file form: the file's bytes,
// then mended values and texts, then strings added by edits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xml/AtomicFile.h"
#include "xml/XmlDocument.h"

namespace cobranth::xml {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// Offsets are 32-bit to keep the tree small; larger files are refused.
inline constexpr std::size_t kMaxInput = 0x7FFFFFFF;
inline constexpr std::size_t kMaxBytes = 0xFFFFFFFFu;

struct Span {
    std::uint32_t off = 0;
    std::uint32_t len = 0;
};

struct Attr {
    Span name;
    Span value;  // file form: references not decoded
};

struct Node {
    Span name;
    Span text;                     // file form
    std::uint32_t parent = kNone;  // kNone for the root and for deleted elements
    std::uint32_t attrFirst = 0;
    std::uint32_t attrCount = 0;
    bool cdata = false;
    std::vector<std::uint32_t> children;
};

struct Tree {
    std::string bytes;  // the file's bytes, then strings added by edits
    std::vector<Node> nodes;
    std::vector<Attr> attrs;
    bool loaded = false;

    std::string_view view(Span s) const { return std::string_view(bytes.data() + s.off, s.len); }

    // An element that is in the tree: not null, not deleted.
    bool live(std::uint32_t id) const {
        return loaded && id < nodes.size() && (id == 0 || nodes[id].parent != kNone);
    }

    // The held value of attribute `name` of `node`; false if it has none.
    bool findAttribute(const Node& node, std::string_view name, std::string_view& value) const;
    bool hasAttribute(const Node& node, std::string_view name) const;

    // Adds bytes behind everything held; false when 32-bit offsets would overflow.
    bool append(std::string_view s, Span& span);
    // Adds an attribute whose value is given in file form; false if the name
    // is no name or the element has it already.
    bool addHeldAttribute(std::uint32_t id, std::string_view name, std::string_view held);
    // Appends attribute spans to an element, keeping its attributes contiguous.
    void addAttribute(std::uint32_t id, Span name, Span value);
    // A new last child of `parent` (kNone for the root); its index.
    std::uint32_t newNode(std::uint32_t parent);
    // Releases the subtrees of `pending` without recursion; the slots stay unused.
    void release(std::vector<std::uint32_t>& pending);

    void clear();
};

// A document: its tree and what its last open or save left behind.
struct Document : Tree {
    XmlError error;
    FileStamp stamp;  // of the file `open` read

    void reset() {
        clear();
        stamp = FileStamp{};
    }
};

}  // namespace cobranth::xml

namespace cobranth {

struct XmlDocument::Impl : xml::Document {};

}  // namespace cobranth
