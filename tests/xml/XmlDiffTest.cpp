// XmlDocument against libxml2: a document opened and saved by XmlDocument
// must hold the same element tree as the input, as libxml2 reads both. Inputs
// are seeded generated documents (GBK names and values, references, CDATA,
// comments, nesting; also as UTF-8 and UTF-16) and the XML files under
// tests/fixtures/xml/diff.
//
// libxml2 reads the input in the encoding XmlDocument takes it to be in: as
// libxml2 itself detects it wherever XmlDocument converts the bytes (a BOM, a
// declared encoding outside the GBK family, undeclared UTF-8), else GB18030,
// as XmlDocument holds undeclared and GBK-family files byte for byte. The
// saved file is read as its declaration says (gb18030). Both trees are
// compared in UTF-8: element names, namespace declarations and attributes in
// order with their values, and each element's text (the text nodes before its
// first other child, trimmed, or a CDATA section right after blank text).
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestFiles.h"
#include "text/Gb18030.h"
#include "text/Utf.h"
#include "text/XmlEncoding.h"
#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

namespace cobranth {
namespace {

std::string trimmed(std::string_view s) {
    const char* blank = " \t\r\n";
    std::size_t a = s.find_first_not_of(blank);
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(blank);
    return std::string(s.substr(a, b - a + 1));
}

// The encoding libxml2 is told to read the input in, so that both read the
// same characters: XmlDocument's own rule decides. Bytes it converts (a BOM,
// UTF-16 laid out without one, a declared encoding outside the GBK family,
// UTF-8 found in undeclared bytes) are left to libxml2 to detect as it does;
// bytes it holds as they are, GBK, are read as GB18030.
const char* libxmlEncodingFor(std::string_view bytes) {
    std::string decided(bytes);
    const bool converted = text::bytesAsGb18030(decided).fate == text::XmlBytesFate::Converted;
    return converted ? nullptr : "GB18030";
}

struct LibxmlDoc {
    xmlDocPtr doc = nullptr;
    explicit LibxmlDoc(std::string_view bytes, const char* encoding) {
        doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    }
    ~LibxmlDoc() {
        if (doc) xmlFreeDoc(doc);
    }
    LibxmlDoc(const LibxmlDoc&) = delete;
    LibxmlDoc& operator=(const LibxmlDoc&) = delete;
};

std::string chars(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

std::string qualified(xmlNsPtr ns, const xmlChar* name) {
    return ns && ns->prefix ? chars(ns->prefix) + ":" + chars(name) : chars(name);
}

xmlNodePtr nextElement(xmlNodePtr n) {
    while (n && n->type != XML_ELEMENT_NODE) n = n->next;
    return n;
}

// Any entity reference left unexpanded (DTD entities): such files are not compared.
bool hasEntityReference(xmlNodePtr root) {
    std::vector<xmlNodePtr> pending{root};
    while (!pending.empty()) {
        xmlNodePtr n = pending.back();
        pending.pop_back();
        for (; n; n = n->next) {
            if (n->type == XML_ENTITY_REF_NODE) return true;
            if (n->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr a = n->properties; a; a = a->next)
                    if (a->children) pending.push_back(a->children);
                if (n->children) pending.push_back(n->children);
            }
        }
    }
    return false;
}

void describe(std::string& out, xmlDocPtr doc, xmlNodePtr node, int depth) {
    std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    out += pad + "<" + qualified(node->ns, node->name) + ">\n";
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
        out += pad + "  xmlns" + (ns->prefix ? ":" + chars(ns->prefix) : "") + "=" +
               chars(ns->href) + "\n";
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
        out += pad + "  @" + qualified(a->ns, a->name) + "=" + chars(value) + "\n";
        xmlFree(value);
    }
    std::string text;
    xmlNodePtr c = node->children;
    for (; c && c->type == XML_TEXT_NODE; c = c->next) text += chars(c->content);
    text = trimmed(text);
    if (text.empty() && c && c->type == XML_CDATA_SECTION_NODE)
        out += pad + "  cdata=[" + chars(c->content) + "]\n";
    else if (!text.empty())
        out += pad + "  text=[" + text + "]\n";
}

// The tree as lines of text, walked without recursion.
std::string describe(xmlDocPtr doc) {
    std::string out;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr node = root;
    int depth = 0;
    while (node) {
        describe(out, doc, node, depth);
        if (xmlNodePtr child = nextElement(node->children)) {
            node = child;
            ++depth;
            continue;
        }
        while (node != root && !nextElement(node->next)) {
            node = node->parent;
            --depth;
        }
        if (node == root) break;
        node = nextElement(node->next);
    }
    return out;
}

std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    std::size_t line = a.rfind('\n', at == 0 ? 0 : at - 1);
    line = line == std::string::npos ? 0 : line + 1;
    auto lineOf = [&](const std::string& s) {
        std::size_t end = s.find('\n', line);
        return line >= s.size() ? std::string("<end>") : s.substr(line, end - line);
    };
    return "input:  " + lineOf(a) + "\nsaved:  " + lineOf(b);
}

enum class Outcome { Same, LibxmlRejects, Entities, XmlDocumentRejects, Differs };

struct Verdict {
    Outcome outcome;
    std::string detail;
};

Verdict compare(std::string_view input) {
    LibxmlDoc before(input, libxmlEncodingFor(input));
    if (!before.doc || !xmlDocGetRootElement(before.doc)) return {Outcome::LibxmlRejects, ""};
    if (hasEntityReference(xmlDocGetRootElement(before.doc))) return {Outcome::Entities, ""};

    XmlDocument doc;
    if (!doc.openBytes(input)) return {Outcome::XmlDocumentRejects, doc.lastError().reason};
    std::string saved = testing::serialised(doc);
    LibxmlDoc after(saved, nullptr);
    if (!after.doc) return {Outcome::Differs, "libxml2 rejects the saved file"};
    std::string expected = describe(before.doc), actual = describe(after.doc);
    if (expected != actual) return {Outcome::Differs, firstDifference(expected, actual)};
    return {Outcome::Same, ""};
}

// Seeded documents in GBK: names and values with two-byte characters (some
// with trail bytes that read as ASCII), references, both quote styles,
// CDATA, comments, processing instructions and mixed content.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string document() {
        std::string out;
        switch (pick(4)) {
            case 0:
                out += "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n";
                break;
            case 1:
                out += "<?xml version='1.0' encoding='gb18030' standalone='yes'?>\n";
                break;
            case 2:
                out += "<?xml version=\"1.0\"?>";
                break;
            default:
                break;
        }
        if (chance(4)) out += "<!--" + words() + "-->\n";
        std::string rootName = name();
        if (chance(5))
            out += "<!DOCTYPE " + rootName + " [\n<!ELEMENT " + rootName +
                   " ANY>\n<!-- it's ]> -->\n]>\n";
        element(out, rootName, 0);
        if (chance(3)) out += "\n<!--" + words() + "-->\n<?after " + words() + "?>";
        return out;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }

    std::string hanzi() {
        // GB2312 ideographs, and GBK ones whose trail byte is printable ASCII.
        static const char kTrails[] = "@[\\]^_`{|}~ABCxyz";
        std::string c;
        if (chance(3)) {
            c += static_cast<char>(0x81 + pick(0x20));
            c += kTrails[pick(static_cast<int>(sizeof kTrails) - 1)];
        } else {
            c += static_cast<char>(0xB0 + pick(0x27));
            c += static_cast<char>(0xA1 + pick(0x5E));
        }
        return c;
    }

    std::string name() {
        static const char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCXYZ_";
        static const char kRest[] = "abcdefghijklmnopqrstuvwxyz0123456789-._";
        std::string n;
        if (chance(3)) {
            for (int k = 0; k <= pick(3); ++k) n += hanzi();
        } else {
            n += kFirst[pick(static_cast<int>(sizeof kFirst) - 1)];
            for (int k = 0; k < pick(6); ++k) n += kRest[pick(static_cast<int>(sizeof kRest) - 1)];
        }
        return n;
    }

    std::string words() {
        static const char* kWords[] = {"stk", "600000", "pool", "x", "A-B", "1.5", "  ", "\t"};
        std::string w;
        for (int k = 0; k < pick(4); ++k)
            w += chance(2) ? hanzi() : std::string(kWords[pick(8)]) + " ";
        return w;
    }

    // Character data for a value (quote given) or for text (quote 0).
    std::string data(char quote) {
        static const char* kRefs[] = {"&amp;",  "&lt;",     "&gt;",     "&quot;",
                                      "&apos;", "&#20013;", "&#x4E2D;", "&#65;"};
        std::string d;
        if (quote == 0 && chance(2)) d += chance(2) ? "\r\n\t\t" : "  ";
        for (int k = 0; k < pick(6); ++k) {
            switch (pick(5)) {
                case 0:
                    d += kRefs[pick(8)];
                    break;
                case 1:
                    d += quote == '\'' ? "\"" : quote == '"' ? "'" : "\"'";
                    break;
                case 2:
                    d += "> ";
                    break;
                default:
                    d += words();
            }
        }
        if (quote == 0 && chance(2)) d += " \n";
        return d;
    }

    void element(std::string& out, const std::string& tag, int depth) {
        out += "<" + tag;
        int attributes = pick(depth == 0 ? 3 : 10);
        for (int k = 0; k < attributes; ++k) {
            char quote = chance(3) ? '\'' : '"';
            out += (chance(4) ? "\n\t" : " ") + name() + std::to_string(k) +
                   (chance(5) ? " = " : "=") + quote + data(quote) + quote;
        }
        int children = depth >= 5 ? 0 : pick(depth == 0 ? 8 : 5);
        int kind = pick(5);
        if (children == 0 && kind == 0) {
            out += chance(2) ? "/>" : " />";
            return;
        }
        out += ">";
        if (kind == 1) out += data(0);
        if (kind == 2)
            out += std::string(chance(2) ? " \n " : "") + "<![CDATA[" + data(0) + "<&]]>";
        if (kind == 3) out += "<!--" + words() + "-->" + data(0);
        for (int k = 0; k < children; ++k) {
            if (chance(6)) out += "<?pi " + words() + "?>";
            if (chance(6)) out += "<!-- " + words() + " -->";
            element(out, name(), depth + 1);
            if (chance(4)) out += data(0);  // tails are not kept
        }
        out += "</" + tag + ">";
    }

    std::mt19937 random_;
};

std::string asUtf8(const std::string& gbk, bool bom) {
    std::string body = gbk;
    if (body.compare(0, 5, "<?xml") == 0) body.erase(0, body.find("?>") + 2);
    std::string utf8;
    if (!text::gb18030ToUtf8(body, utf8)) return {};
    return bom ? "\xEF\xBB\xBF" + utf8 : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8;
}

std::string asUtf16le(const std::string& gbk) {
    std::string utf8 = asUtf8(gbk, true).substr(3);
    std::u16string wide = text::utf8ToUtf16(utf8);
    std::string out = "\xFF\xFE";
    for (char16_t c : wide) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// The comparison itself: each pair differs in one thing it must notice.
TEST(XmlDiff, ComparisonSeesEachKindOfDifference) {
    const std::pair<const char*, const char*> pairs[] = {
        {"<a x='1' y='2'/>", "<a y='2' x='1'/>"},
        {"<a x='1'/>", "<a x='2'/>"},
        {"<a x='1'/>", "<a/>"},
        {"<a> t </a>", "<a>u</a>"},
        {"<a><![CDATA[t]]></a>", "<a>t</a>"},
        {"<a><b/></a>", "<a><b><c/></b></a>"},
        {"<a><b/><c/></a>", "<a><b/></a>"},
        {"<a xmlns:p='u'><p:b/></a>", "<a xmlns:p='v'><p:b/></a>"},
        {"<a>\xD6\xD0</a>", "<a>\xCE\xC4</a>"},
    };
    for (const auto& [one, other] : pairs) {
        LibxmlDoc a(one, "GB18030"), b(other, "GB18030");
        ASSERT_TRUE(a.doc && b.doc) << one << " / " << other;
        EXPECT_NE(describe(a.doc), describe(b.doc)) << one << " / " << other;
    }
    LibxmlDoc a("<a> t <b/>tail</a>", nullptr), b("<a>t<!--c--><b/></a>", nullptr);
    EXPECT_EQ(describe(a.doc), describe(b.doc)) << "tails and comments are not compared";
}

// Inputs in each encoding rule's way: libxml2 must read what XmlDocument
// reads, or the comparison would report trees that differ in nothing but
// how they were read.
TEST(XmlDiff, EachEncodingIsReadAsXmlDocumentReadsIt) {
    const std::pair<const char*, std::string> inputs[] = {
        {"undeclared GBK", "<a v=\"\xD6\xD0\">\xCE\xC4</a>"},
        {"undeclared UTF-8", "<a v=\"\xE4\xB8\xAD\">\xE6\x96\x87</a>"},
        {"declared GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?><a v=\"\xD6\xD0\"/>"},
        {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a v=\"\xE4\xB8\xAD\"/>"},
        {"declared ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"caf\xE9\">\xE0 la carte</a>"},
        {"declared windows-1251",
         "<?xml version='1.0' encoding='windows-1251'?><a>\xCF\xF3\xEB</a>"},
        {"UTF-8 BOM", "\xEF\xBB\xBF<a v=\"\xE4\xB8\xAD\"/>"},
    };
    for (const auto& [what, input] : inputs) {
        const Verdict v = compare(input);
        EXPECT_EQ(v.outcome, Outcome::Same) << what << ": " << v.detail;
    }
}

TEST(XmlDiff, GeneratedDocumentsMatchLibxml2) {
    int same = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::string gbk = Generator(seed).document();
        const std::pair<const char*, std::string> forms[] = {
            {"GBK", gbk},
            {"UTF-8 with BOM", asUtf8(gbk, true)},
            {"UTF-8 declared", asUtf8(gbk, false)},
            {"UTF-16LE", asUtf16le(gbk)},
        };
        for (const auto& [form, bytes] : forms) {
            Verdict v = compare(bytes);
            // Every generated document is well-formed: libxml2 must take it, and so must we.
            EXPECT_EQ(v.outcome, Outcome::Same)
                << "seed " << seed << " (" << form << "): " << v.detail << "\n"
                << gbk;
            if (v.outcome == Outcome::Same) ++same;
        }
    }
    std::printf("generated: %d of 1600 documents hold the same tree\n", same);
}

// Hand-written files in the forms real XML files take that the generator does
// not make: namespaces, document types with and without an internal subset,
// character references beyond the BMP, values over several lines, CDATA
// holding markup, other encodings. A file whose entities libxml2 leaves
// unexpanded cannot be compared: that outcome is expected of it, not skipped.
TEST(XmlDiff, RepositoryFilesMatchLibxml2) {
    const std::pair<const char*, Outcome> files[] = {
        {"namespaces.xml", Outcome::Same},
        {"doctype-external.xml", Outcome::Same},
        {"doctype-internal-subset.xml", Outcome::Same},
        {"entity-used.xml", Outcome::Entities},
        {"references.xml", Outcome::Same},
        {"cdata-mixed.xml", Outcome::Same},
        {"latin1.xml", Outcome::Same},
        {"utf16be-bom.xml", Outcome::Same},
        {"gbk-pool.xml", Outcome::Same},
    };
    for (const auto& [name, expected] : files) {
        const std::string bytes =
            testing::readBytes(testing::fixturePath(std::string("xml/diff/") + name));
        ASSERT_FALSE(bytes.empty()) << name;
        const Verdict v = compare(bytes);
        EXPECT_EQ(v.outcome, expected) << name << ": " << v.detail;
    }
}

}  // namespace
}  // namespace cobranth
