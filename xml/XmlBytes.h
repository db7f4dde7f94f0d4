#pragma once
// Every byte's role in the XML reader and writer, in one 256-entry table.
//
// A byte above 0x80 leads a two-byte GBK/GB18030 character; with a byte that
// can follow it (GBK trail 0x40-0x7E or 0x80-0xFE, GB18030 digit 0x30-0x39) it
// is one unit, part of a name or text and never markup or "/", even where the
// trail reads as '@', '\', ']' or a letter. No markup byte, space or control
// byte can be a trail, so a lead byte before one is a stray byte on its own (a
// truncated character) and the markup after it still counts. It follows that a
// search for a byte that can be no trail ('<', '>', '&', quotes, '-', '?',
// spaces) may look at bytes alone: it never lands inside a character.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cobranth::xml {

enum ByteClass : std::uint8_t {
    kSpace = 1,       // space, tab, CR, LF
    kName = 2,        // may stand in a name (every trail can); control bytes only in text
    kLead = 4,        // 0x81-0xFF: first byte of a two-byte character
    kTrail = 8,       // may be the second byte of one
    kTextMark = 16,   // '<' ends a text run; '&' and '>' may need a repair in one
    kValueMark = 32,  // quotes end a value; '&' and '<' may need a repair in one; NUL may end it
    kEscaped = 64,    // & < > " ': written as references in a value given by a caller
};

struct ByteTable {
    std::uint8_t classes[256];
    constexpr ByteTable() : classes() {
        for (int c = 0x20; c < 0x100; ++c) classes[c] = kName;
        for (int c = 0x81; c < 0x100; ++c) classes[c] |= kLead;
        for (int c = 0x30; c <= 0x39; ++c) classes[c] |= kTrail;
        for (int c = 0x40; c <= 0x7E; ++c) classes[c] |= kTrail;
        for (int c = 0x80; c <= 0xFE; ++c) classes[c] |= kTrail;
        for (char w : {' ', '\t', '\r', '\n'}) classes[static_cast<unsigned char>(w)] = kSpace;
        for (char m : {'<', '>', '/', '=', '"', '\'', '&', '!', '?'})
            classes[static_cast<unsigned char>(m)] = 0;
        for (char m : {'<', '&', '>'}) classes[static_cast<unsigned char>(m)] |= kTextMark;
        for (char m : {'"', '\'', '&', '<', '\0'})
            classes[static_cast<unsigned char>(m)] |= kValueMark;
        for (char m : {'&', '<', '>', '"', '\''})
            classes[static_cast<unsigned char>(m)] |= kEscaped;
    }
};
inline constexpr ByteTable kBytes;

inline std::uint8_t classOf(char c) { return kBytes.classes[static_cast<unsigned char>(c)]; }
inline bool isSpace(char c) { return classOf(c) & kSpace; }
inline bool isLead(char c) { return classOf(c) & kLead; }
inline bool isTrail(char c) { return classOf(c) & kTrail; }
inline bool isNameByte(char c) { return classOf(c) & kName; }

// Bytes p[0..7] as one word, p[0] lowest, for tests of eight bytes at once.
// Spelled out: compilers fold this form into one load where it is one.
inline std::uint64_t wordAt(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint64_t{u[0]} | std::uint64_t{u[1]} << 8 | std::uint64_t{u[2]} << 16 |
           std::uint64_t{u[3]} << 24 | std::uint64_t{u[4]} << 32 | std::uint64_t{u[5]} << 40 |
           std::uint64_t{u[6]} << 48 | std::uint64_t{u[7]} << 56;
}

// Length of the unit starting at s[i]: 2 for a lead byte with a trail after it, else 1.
inline std::size_t unitLength(std::string_view s, std::size_t i) {
    return isLead(s[i]) && i + 1 < s.size() && isTrail(s[i + 1]) ? 2 : 1;
}

// Length of the name starting at s[i] (0 if none). Every trail is a name byte,
// so a run of name bytes never splits a character.
inline std::size_t nameLength(std::string_view s, std::size_t i) {
    std::size_t k = i;
    while (k < s.size() && isNameByte(s[k])) ++k;
    return k - i;
}

// First unit at or after `from` (a unit boundary) that is the ASCII byte `c`; npos if none.
inline std::size_t findUnit(std::string_view s, std::size_t from, char c) {
    const std::size_t n = s.size();
    if (from >= n) return std::string_view::npos;
    if (!isTrail(c)) {
        const void* hit = std::memchr(s.data() + from, c, n - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data())
                   : std::string_view::npos;
    }
    for (std::size_t i = from; i < n;) {
        if (s[i] == c) return i;
        i += unitLength(s, i);
    }
    return std::string_view::npos;
}

// First unit boundary at or after `from` where the ASCII text `what` starts.
inline std::size_t findUnits(std::string_view s, std::size_t from, std::string_view what) {
    for (std::size_t i = findUnit(s, from, what[0]); i != std::string_view::npos;
         i = findUnit(s, i + 1, what[0])) {
        if (s.compare(i, what.size(), what) == 0) return i;
    }
    return std::string_view::npos;
}

inline bool startsWith(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// Short runs of bytes, as names and values mostly are, compared and copied
// with a few fixed-size moves instead of a call: n bytes at a and b.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) {
        std::uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n >= 4) {
        std::uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// An element's saved attribute run is ` name="value"` repeated (names hold
// no '=', values no '"'). Where the value of the attribute that starts at
// `at` begins, when that attribute is `name`; else npos.
inline std::size_t valueInRun(std::string_view run, std::size_t at, std::string_view name) {
    if (run.size() - at < name.size() + 4 || run[at + 1 + name.size()] != '=' ||
        !sameBytes(run.data() + at + 1, name.data(), name.size()))
        return std::string_view::npos;
    return at + name.size() + 3;
}

// Copies n bytes from `from` to `to` (not overlapping); returns the end.
inline char* copyBytes(char* to, const char* from, std::size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0) {
        // 1 to 3 bytes: the first, the middle and the last, overlapping.
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
    return to + n;
}

// A name given by a caller: name bytes only, every lead byte with its trail,
// so the saved tag reads back as the same name.
inline bool validName(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::uint8_t c = classOf(name[i]);
        if (!(c & kName)) return false;
        if (!(c & kLead)) continue;
        if (i + 1 == name.size() || !isTrail(name[i + 1])) return false;
        ++i;  // the trail, a name byte like every trail
    }
    return true;
}

}  // namespace cobranth::xml
