#pragma once
// The writer: the tree out in save form (part of XmlDocument). Values and
// texts are held in file form, so each start tag is copied together from its
// pieces with no look at single characters.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "xml/XmlStatus.h"
#include "xml/XmlTree.h"

namespace cobranth::xml {

// Where the writer puts bytes: room for each piece is taken in one go.
class Output {
public:
    virtual ~Output() = default;
    // Room for the next `size` bytes, to be filled whole; nullptr when there is none.
    char* take(std::size_t size) {
        if (size > static_cast<std::size_t>(end_ - next_) && !makeRoom(size)) return nullptr;
        char* at = next_;
        next_ += size;
        return at;
    }

protected:
    // Sets next_/end_ to at least `size` bytes of room; false if it cannot.
    virtual bool makeRoom(std::size_t size) = 0;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// The number of bytes writeTree puts out, counted without building them;
// counting stops once it passes `limit` (the result is then above `limit`).
std::uint64_t savedSize(const Tree& tree, const SaveOptions& options,
                        std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

// The number of elements on the longest path from the root down (the root
// alone: 1); 0 if the tree is empty.
std::size_t deepestLevel(const Tree& tree);

// The whole document in save form. False if `out` gave no room (what was
// written so far stays written).
bool writeTree(const Tree& tree, const SaveOptions& options, Output& out);

}  // namespace cobranth::xml
