#pragma once
// The tree behind XmlDocument, shared by its parts (parser, paths, writer,
// reads and edits); not for use outside xml/.
//
// Words used throughout xml/:
// - file form: bytes as the saved file holds them (GB18030, references not
//   decoded); what every span of the tree points at.
// - held: what the tree keeps for a name, value or text, in file form; the
//   `held` string is the file's bytes as parsed, which never move.
// - added: bytes behind the file's own (`added`): repaired values and texts,
//   then what edits give.
// - repaired: a value or text the reader copied into `added` because its
//   bytes, saved as they stand, would not read back the same (a '"' from a
//   single-quoted value, a '<', a bare '&').
// - escaped: a given value with & < > " ' written as references; decoded:
//   read out with references turned into characters.
// - saved run: an element's attributes kept as one piece of bytes exactly as
//   they will be saved (` a="1" b="2"`), right after its name.
//
// Positions are 32-bit to keep the tree small: a file over kMaxFileBytes is
// refused. Names, values and texts are spans of bytes in file form. A span's
// offset counts through `held` and on into `added`, so an edit never moves
// the file's bytes.
//
// An element's attributes are its saved run (the file's bytes, or for a new
// element attributes copied onto it at once), followed by attributes held one
// by one in `attrs`: those the parser could not keep as they are, then those
// added by edits. Its children are a span of `kids`, with room to grow: a span
// that is full moves to the end of `kids` with twice the room, so appending
// is O(1) amortised however appends to different elements interleave.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file/AtomicFile.h"
#include "xml/XmlStatus.h"

namespace cobranth::xml {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// Held and added bytes together are addressed by 32-bit offsets.
inline constexpr std::size_t kMaxTreeBytes = 0xFFFFFFFFu;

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
    std::uint32_t savedAttrs = 0;  // length of the attribute run after the name, as saved
    std::uint32_t parent = kNone;  // kNone for the root and for deleted elements
    std::uint32_t attrFirst = 0;   // further attributes: attrs[attrFirst, +attrCount)
    std::uint32_t attrCount = 0;
    std::uint32_t childFirst = 0;  // children: kids[childFirst, +childCount)
    std::uint32_t childCount = 0;
    std::uint32_t childRoom = 0;  // slots of kids this element owns from childFirst
    bool cdata = false;           // the text is a CDATA section
};

struct Tree {
    std::string held;
    std::string added;
    std::vector<Node> nodes;  // nodes[0] is the root; slots of deleted elements stay unused
    std::vector<Attr> attrs;
    std::vector<std::uint32_t> kids;
    bool loaded = false;
    // Elements a caller will add after the parse, which it takes room for.
    std::size_t roomForMore = 0;
    // Slots of `nodes` a fill before clearKeepingRoom wrote: their pages are
    // mapped already when the next parse keeps the memory.
    std::size_t nodesWrittenBefore = 0;

    std::string_view view(Span s) const {
        const std::size_t base = held.size();
        const char* at = s.off < base ? held.data() + s.off : added.data() + (s.off - base);
        return std::string_view(at, s.len);
    }
    // The attribute run kept as saved, starting with its space.
    std::string_view savedAttributes(const Node& node) const {
        if (node.savedAttrs == 0) return std::string_view(held.data(), 0);  // never a null pointer
        return view(Span{node.name.off + node.name.len, node.savedAttrs});
    }
    const std::uint32_t* children(const Node& node) const { return kids.data() + node.childFirst; }

    // An element that is in the tree: not null, not deleted.
    bool live(std::uint32_t id) const {
        return loaded && id < nodes.size() && (id == 0 || nodes[id].parent != kNone);
    }

    // The held value of attribute `name` of `node`; false if it has none.
    bool findAttribute(const Node& node, std::string_view name, std::string_view& value) const;
    bool hasAttribute(const Node& node, std::string_view name) const {
        std::string_view unused;
        return findAttribute(node, name, unused);
    }

    // Adds bytes behind everything held; false when 32-bit offsets would overflow.
    bool append(std::string_view s, Span& span);
    // Adds an attribute whose value is given in file form as the element's
    // last; false if the name is no name or the element has it already.
    bool addHeldAttribute(std::uint32_t id, std::string_view name, std::string_view held);
    // Appends attribute spans to an element, keeping its attributes contiguous.
    void addAttribute(std::uint32_t id, Span name, Span value);
    // Takes the bytes `added` holds from `start` on, `count` attributes in
    // save form (` a="1" b="2"`), as the element's last attributes. The
    // caller has checked the names: names, none twice, none the element has.
    // They stay the element's saved run when it has no attributes and they
    // follow its name, else they are held one by one. False when 32-bit
    // offsets would overflow (the caller then takes the bytes back).
    bool addAttributeRun(std::uint32_t id, std::size_t start, std::size_t count);
    // Room in `kids` for `extra` more children of `id`, taken at once.
    void roomForChildren(std::uint32_t id, std::size_t extra);
    // A new last child of `parent` named `name` with text `text` (file form), or kNone.
    std::uint32_t addChild(std::uint32_t parent, std::string_view name, std::string_view text);
    // Marks `top` and its subtree deleted (their slots stay unused), without
    // recursion or a stack: children come off their spans from the end and
    // the parent links lead back up. The caller unlinks `top` from its parent.
    void release(std::uint32_t top);

    void clear();
    // clear() that keeps the memory for the next parse to reuse.
    void clearKeepingRoom();
};

// The attributes of one element, looked up by name: fastest when asked in
// the order the element holds them, as a copy of many attributes does.
class AttributeCursor {
public:
    struct Found {
        std::string_view value;  // held form
        // ` name="value"` as the element's saved run holds it; empty when the
        // attribute is held one by one.
        std::string_view piece;
        bool plain = true;  // free of the bytes a given value writes as references
    };

    AttributeCursor(const Tree& tree, const Node& node)
        : tree_(tree), node_(node), run_(tree.savedAttributes(node)) {}
    // Attribute `name`; false, `found` untouched, if the element has none.
    bool find(std::string_view name, Found& found);

private:
    const Tree& tree_;
    const Node& node_;
    std::string_view run_;
    std::size_t next_ = 0;  // where the run's attribute after the last one found starts
};

// A document: its tree and what its last open or save left behind.
struct Document : Tree {
    XmlError error;
    // Called while an open parses (parseTree's pause); kept across opens.
    std::function<void(double)> whileReading;
    FileStamp stamp;      // of the file `open` read
    // openKeepingBytes: the bytes as read are kept, in `held` itself unless
    // the encoding step converted them (then the originals in `asRead`).
    bool keepsAsRead = false;
    bool asReadIsHeld = false;
    std::string asRead;
    std::string scratch;  // reused by edits, so loops over many elements allocate nothing
    std::vector<AttributeCursor::Found> scratchFound;
    std::vector<std::string> scratchNames;

    void reset() {
        clear();
        forgetFile();
    }
    // reset() before the next open, which reuses the tree's memory.
    void resetKeepingRoom() {
        clearKeepingRoom();
        forgetFile();
    }

private:
    void forgetFile() {
        stamp = FileStamp{};
        keepsAsRead = asReadIsHeld = false;
        std::string().swap(asRead);
    }
};

}  // namespace cobranth::xml

namespace cobranth {


}  // namespace cobranth
