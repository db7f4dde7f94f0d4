/*
 * Converts strings between file form, where special characters stand as references, and the form
 * callers use. Two judgements carry it: a small table of references that reading turns into
 * characters, and a syntax check that accepts other well-formed references so they can be kept.
 * The decoder and both encoders copy untouched stretches in one piece, with `done` marking how far
 * the input has been dealt with. The repair works character by character instead, because it has
 * to know about brackets that are only the second byte of a character. Nothing is kept between
 * calls.
 */
#include "xml/XmlReferences.h"

#include <cstring>
#include <utility>

#include "xml/XmlBytes.h"

namespace cobranth::xml {

namespace {

// The references reading decodes: the five predefined ones and "&quote;".
constexpr std::pair<std::string_view, char> kDecodedRefs[] = {
    {"&quote;", '"'}, {"&quot;", '"'}, {"&amp;", '&'},
    {"&lt;", '<'},    {"&gt;", '>'},   {"&apos;", '\''},
};

// The length and character of a decoded reference at in[i]; length 0 if none.
std::pair<std::size_t, char> decodedReference(std::string_view in, std::size_t i) {
    // The closing ';' is part of each entry, so "&quot;" can't match the start of "&quote;" and
    // the order of the table doesn't matter.
    for (const auto& [ref, ch] : kDecodedRefs)
        if (startsWith(in, i, ref)) return {ref.size(), ch};
    return {0, '\0'};
}

// The reference that writes `c`, or nullptr when `c` goes as it is. None of
// these bytes can be a trail, so a byte-wise look never splits a character.
const char* encodedForm(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        default:
            return nullptr;
    }
}

// Plain range checks: bytes of 0x80 and above fail them whether char is signed or not.
bool isAsciiAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Judges syntax only, not whether a name is declared or a number is a valid character. For
// "&#x1F;" at 0 the digits run from 3 to 4, the ';' is at 5 and the result is 6.
std::size_t referenceLength(std::string_view s, std::size_t i) {
    std::size_t k = i + 1;
    if (k < s.size() && s[k] == '#') {
        ++k;
        bool hex = k < s.size() && s[k] == 'x';
        if (hex) ++k;
        std::size_t digits = k;
        while (k < s.size() && (hex ? isHex(s[k]) : isDigit(s[k]))) ++k;
        // "&#;" and "&#x;" have no digits and so are no references. Only a small 'x' starts a hex
        // number, so "&#X1F;" ends here as well.
        if (k == digits) return 0;
    } else {
        auto nameStart = [&](std::size_t at) {
            return isAsciiAlpha(s[at]) || s[at] == '_' || s[at] == ':' || isLead(s[at]);
        };
        if (k >= s.size() || !nameStart(k)) return 0;
        while (k < s.size() && (nameStart(k) || isDigit(s[k]) || s[k] == '-' || s[k] == '.'))
            k += unitLength(s, k);
    }
    return k < s.size() && s[k] == ';' ? k + 1 - i : 0;
}

void decodeReferences(std::string_view held, std::string& out) {
    // '&' is never a trail: each one found byte-wise starts a unit.
    std::size_t amp = held.find('&');
    if (amp == std::string_view::npos) {
        out.assign(held.data(), held.size());
        return;
    }
    // Built aside, so that running out of memory leaves `out` as it was.
    std::string decoded;
    decoded.reserve(held.size());
    std::size_t done = 0;
    for (; amp != std::string_view::npos; amp = held.find('&', amp + 1)) {
        const auto ref = decodedReference(held, amp);
        // An undecoded reference such as "&nbsp;" leaves `done` where it is, so the next append
        // carries it over unchanged.
        if (ref.first == 0) continue;
        decoded.append(held.data() + done, amp - done);
        decoded.push_back(ref.second);
        done = amp + ref.first;
        // The loop searches from amp + 1, which is now `done`. Adjacent references are thus both
        // seen, and a character just decoded is not read again: "&amp;lt;" becomes "&lt;", not
        // "<".
        amp = done - 1;
    }
    decoded.append(held.data() + done, held.size() - done);
    out = std::move(decoded);
}

std::string decodeReferences(std::string_view held) {
    std::string out;
    decodeReferences(held, out);
    return out;
}

// For "a<b" this appends "a", then "&lt;", then the rest from 2 on, "b". An '&' is escaped even
// where it starts a reference, since `given` is taken as literal characters.
void appendEscaped(std::string_view given, std::string& out) {
    std::size_t done = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const char* ref = encodedForm(given[i]);
        if (!ref) continue;
        out.append(given.data() + done, i - done);
        out += ref;
        done = i + 1;
    }
    out.append(given.data() + done, given.size() - done);
}

void appendRecodedKeepingReferences(std::string_view held, std::string& out) {
    std::size_t done = 0;
    for (std::size_t i = 0; i < held.size();) {
        const char c = held[i];
        if (!encodedForm(c)) {
            ++i;
            continue;
        }
        out.append(held.data() + done, i - done);
        std::size_t len = 1;
        if (c != '&') {
            out += encodedForm(c);
        } else if (const auto decoded = decodedReference(held, i); decoded.first > 0) {
            len = decoded.first;
            out += encodedForm(decoded.second);
        } else if (std::size_t ref = referenceLength(held, i)) {
            len = ref;
            out.append(held.data() + i, len);
        } else {
            out += "&amp;";
        }
        i += len;
        done = i;
    }
    out.append(held.data() + done, held.size() - done);
}

// `out` is replaced, not appended to, and holds a plain copy of `raw` when the result is false.
bool repairForSave(std::string_view raw, bool inValue, std::string& out) {
    bool changed = false;
    int brackets = 0;  // ']' units just before this one: a ']' can be a trail
    out.clear();
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t len = unitLength(raw, i);
        const char c = raw[i];
        const char* ref = nullptr;
        if (len == 1) {
            if (c == '&' && referenceLength(raw, i) == 0)
                ref = "&amp;";
            else if (inValue && c == '"')
                ref = "&quot;";
            else if (inValue && c == '<')
                ref = "&lt;";
            else if (!inValue && c == '>' && brackets >= 2)
                ref = "&gt;";
        }
        // Updated only after the '>' test, which needs the count of what came before. In "]]>" the
        // '>' sees 2 and becomes "&gt;"; in "]>" it sees 1 and stays.
        brackets = len == 1 && c == ']' ? brackets + 1 : 0;
        if (ref) {
            out += ref;
            changed = true;
        } else {
            out.append(raw.data() + i, len);
        }
        i += len;
    }
    return changed;
}

}  // namespace cobranth::xml
