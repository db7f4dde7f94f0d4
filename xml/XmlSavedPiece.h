#pragma once
// A saved attribute's leading bytes, matched in two word-wide comparisons (the
// parser's fast path over a start tag's attributes).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "xml/XmlBytes.h"
#include "xml/XmlTree.h"

namespace cobranth::xml::detail {

// ` name="` as a saved run writes a name of the last list, tested against
// a tag's bytes with two word-wide comparisons whatever the name's length
// (up to 13 bytes; a longer name never matches and goes the slower way). The
// piece holds the space, the name, '=' and '"', so a match settles where the
// name ends and that a value follows.
class SavedPiece {
public:
    SavedPiece() = default;
    SavedPiece(std::string_view src, Span name) {
        const std::size_t size = name.len + 3;
        if (size > 16) return;
        char bytes[16] = {};
        unsigned char ones[16] = {};
        bytes[0] = ' ';
        std::memcpy(bytes + 1, src.data() + name.off, name.len);
        bytes[name.len + 1] = '=';
        bytes[name.len + 2] = '"';
        std::memset(ones, 0xFF, size);
        low_ = wordAt(bytes);
        high_ = wordAt(bytes + 8);
        lowMask_ = wordAt(reinterpret_cast<const char*>(ones));
        highMask_ = wordAt(reinterpret_cast<const char*>(ones) + 8);
    }
    // Whether the 16 bytes at `p` (all readable) start with the piece.
    bool startsAt(const char* p) const {
        return lowMask_ != 0 &&
               (((wordAt(p) ^ low_) & lowMask_) | ((wordAt(p + 8) ^ high_) & highMask_)) == 0;
    }

private:
    std::uint64_t low_ = 0, high_ = 0, lowMask_ = 0, highMask_ = 0;  // no mask: never matches
};

}  // namespace cobranth::xml::detail
