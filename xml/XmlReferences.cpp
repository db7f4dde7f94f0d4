#include "xml/XmlReferences.h"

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
    for (const auto& [ref, ch] : kDecodedRefs)
        if (startsWith(in, i, ref)) return {ref.size(), ch};
    return {0, '\0'};
}

}  // namespace

std::string decodeReferences(std::string_view in) {
    if (in.find('&') == std::string_view::npos) return std::string(in);
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        if (in[i] == '&') {
            const auto decoded = decodedReference(in, i);
            if (decoded.first > 0) {
                out.push_back(decoded.second);
                i += decoded.first;
                continue;
            }
        }
        std::size_t len = unitLength(in, i);
        out.append(in.data() + i, len);
        i += len;
    }
    return out;
}

std::string encodeReferences(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        std::size_t len = unitLength(in, i);
        switch (len == 1 ? in[i] : '\0') {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.append(in.data() + i, len);
        }
        i += len;
    }
    return out;
}

std::string recodeKeepingReferences(std::string_view held) {
    std::string out;
    out.reserve(held.size());
    for (std::size_t i = 0; i < held.size();) {
        std::size_t len = unitLength(held, i);
        if (held[i] == '&') {
            const auto decoded = decodedReference(held, i);
            if (decoded.first > 0) {
                len = decoded.first;
                out += encodeReferences(std::string_view(&decoded.second, 1));
            } else if (std::size_t ref = referenceLength(held, i)) {
                len = ref;
                out.append(held.data() + i, len);
            } else {
                out += "&amp;";
            }
        } else {
            out += encodeReferences(held.substr(i, len));
        }
        i += len;
    }
    return out;
}

std::size_t referenceLength(std::string_view s, std::size_t i) {
    auto isAsciiAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::size_t k = i + 1;
    if (k < s.size() && s[k] == '#') {
        ++k;
        bool hex = k < s.size() && s[k] == 'x';
        if (hex) ++k;
        std::size_t digits = k;
        while (k < s.size() && (hex ? isHex(s[k]) : isDigit(s[k]))) ++k;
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

bool escapeForSave(std::string_view raw, bool inValue, std::string& out) {
    bool changed = false;
    int brackets = 0;  // ']' units just before this one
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
