// Whole documents in, exact saved bytes out; malformed documents in, the
// failure status out.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

namespace cobranth {
namespace {

using testing::kDecl;
using testing::savedForm;

struct SaveCase {
    const char* what;
    std::string input;
    std::string saved;  // after the declaration
};

// Keeps NUL and other bytes a C string would cut.
template <std::size_t N>
std::string bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

class SavedForm : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SavedForm, SavesExactBytes) {
    const SaveCase& c = GetParam();
    EXPECT_EQ(savedForm(c.input), kDecl + c.saved) << c.what;
}

const SaveCase kSaveCases[] = {
    // Layout: CR LF and one tab per level, "/>" only when empty, nothing after the root.
    {"empty root", "<a/>", "\r\n<a/>"},
    {"empty pair collapses", "<a></a>", "\r\n<a/>"},
    {"text only", "<a>x</a>", "\r\n<a>x</a>"},
    {"children indented", "<a><b/><c>t</c></a>", "\r\n<a>\r\n\t<b/>\r\n\t<c>t</c>\r\n</a>"},
    {"text then children, three levels", "<a>hi<b><c/></b></a>",
     "\r\n<a>hi\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</a>"},
    {"old layout replaced", "<a>\n    <b>\n        <c/>\n    </b>\n</a>\n\n",
     "\r\n<a>\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</a>"},
    {"attributes in order, double quotes", "<a x='1' y=\"2\" z=''/>",
     "\r\n<a x=\"1\" y=\"2\" z=\"\"/>"},
    {"spacing inside tags", "<a  x = \"1\"\n\ty='2'  ></a >", "\r\n<a x=\"1\" y=\"2\"/>"},
    // Members are read first as naming what the tag before named: a name
    // that only starts or ends like it, a long one, another order, other
    // spacing or quotes, and one close to the end are each read for what
    // they are.
    {"names like the tag before's",
     "<r><m code=\"1\" now=\"2\"/><m codex=\"3\" now=\"4\"/><m cod=\"5\" now=\"6\"/>"
     "<m now=\"7\" code=\"8\"/></r>",
     "\r\n<r>\r\n\t<m code=\"1\" now=\"2\"/>\r\n\t<m codex=\"3\" now=\"4\"/>\r\n\t<m cod=\"5\" "
     "now=\"6\"/>\r\n\t<m now=\"7\" code=\"8\"/>\r\n</r>"},
    {"long names, spacing and quotes unlike the tag before's",
     "<r><m averyveryverylongname=\"1\" b=\"2\"/><m averyveryverylongname=\"3\"  b='4'/>"
     "<m averyveryverylongname=\"5\" b=\"6\" c=\"7\"/><m b=\"8\"/></r>",
     "\r\n<r>\r\n\t<m averyveryverylongname=\"1\" b=\"2\"/>\r\n\t<m averyveryverylongname=\"3\" "
     "b=\"4\"/>\r\n\t<m averyveryverylongname=\"5\" b=\"6\" c=\"7\"/>\r\n\t<m b=\"8\"/>\r\n</r>"},
    {"names as the tag before's, at the end of the bytes", "<r><m a=\"1\"/><m a=\"2\"/></r>",
     "\r\n<r>\r\n\t<m a=\"1\"/>\r\n\t<m a=\"2\"/>\r\n</r>"},

    // Text: the data before the next tag, trimmed of space, tab, CR and LF.
    {"trimmed", "<a> \t\r\n x  y \r\n\t</a>", "\r\n<a>x  y</a>"},
    {"spaces only", "<a> \t\r\n </a>", "\r\n<a/>"},
    {"text after a child dropped", "<a><b/>tail</a>", "\r\n<a>\r\n\t<b/>\r\n</a>"},
    {"text after a comment dropped", "<a>x<!--c-->y</a>", "\r\n<a>x</a>"},
    {"comment first, text dropped", "<a><!--c-->y</a>", "\r\n<a/>"},
    {"text after a PI dropped", "<a>x<?p q?>y</a>", "\r\n<a>x</a>"},
    {"control bytes kept in text", bytes("<a>x\0\x01y</a>"), bytes("\r\n<a>x\0\x01y</a>")},

    // Comments, declaration, processing instructions and document type vanish.
    {"comments everywhere", "<!--top--><a><!--in--><b/><!-- - -></a>--></a><!--end-->",
     "\r\n<a>\r\n\t<b/>\r\n</a>"},
    {"declaration and PI", "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<?pi x?>\n<a/>\n<?after?>",
     "\r\n<a/>"},
    {"doctype", "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", "\r\n<a/>"},
    {"doctype with '>' quoted", "<!DOCTYPE a PUBLIC \"-//x>y//EN\" 'a>b.dtd'><a/>", "\r\n<a/>"},
    // Declared entities the document does not use, parameter entities and
    // the predefined ones stay readable as they are.
    {"declared entity unused", "<!DOCTYPE r [<!ENTITY co \"x\">]><r a=\"&cow; &c; co;\"/>",
     "\r\n<r a=\"&cow; &c; co;\"/>"},
    {"parameter entity", "<!DOCTYPE r [<!ENTITY % p \"x\">]><r a=\"&p;\"/>", "\r\n<r a=\"&p;\"/>"},
    {"predefined entity declared again", "<!DOCTYPE r [<!ENTITY amp \"&#38;\">]><r a=\"&amp;\"/>",
     "\r\n<r a=\"&amp;\"/>"},
    {"doctype with internal subset",
     "<!DOCTYPE a [\n<!ELEMENT a (#PCDATA)>\n<!ATTLIST a x CDATA \"]>\">\n"
     "<!-- it's ]> -->\n<?pi ]>?>\n]>\n<a/>",
     "\r\n<a/>"},

    // CDATA stays CDATA when it is the element's text.
    {"cdata", "<a><![CDATA[<x> & \"y\"]]></a>", "\r\n<a><![CDATA[<x> & \"y\"]]></a>"},
    {"cdata after spaces", "<a>\n  <![CDATA[ z ]]>\n</a>", "\r\n<a><![CDATA[ z ]]></a>"},
    {"empty cdata", "<a><![CDATA[]]></a>", "\r\n<a><![CDATA[]]></a>"},
    {"cdata after text dropped", "<a>t<![CDATA[z]]></a>", "\r\n<a>t</a>"},
    {"text after cdata dropped", "<a><![CDATA[z]]> y</a>", "\r\n<a><![CDATA[z]]></a>"},
    {"second cdata dropped", "<a><![CDATA[z]]><![CDATA[w]]></a>", "\r\n<a><![CDATA[z]]></a>"},
    {"the ideographic space is text, not a blank", "<a>\xA1\xA1x\xA1\xA1</a>",
     "\r\n<a>\xA1\xA1x\xA1\xA1</a>"},
    {"cdata then children", "<a><![CDATA[z]]><b/></a>", "\r\n<a><![CDATA[z]]>\r\n\t<b/>\r\n</a>"},
    {"cdata holding ]]", "<a><![CDATA[x]]]]><b/></a>", "\r\n<a><![CDATA[x]]]]>\r\n\t<b/>\r\n</a>"},

    // References stay in file form.
    {"references kept", "<a x=\"&lt;&amp;&#20013;&#x4E2D;&nbsp;&quote;\">&gt;&apos;&unknown;</a>",
     "\r\n<a x=\"&lt;&amp;&#20013;&#x4E2D;&nbsp;&quote;\">&gt;&apos;&unknown;</a>"},

    // What would break the saved file is held escaped.
    {"double quote from single-quoted value", "<a x='say \"hi\"'/>",
     "\r\n<a x=\"say &quot;hi&quot;\"/>"},
    {"raw < in value", "<a x=\"1<2\"/>", "\r\n<a x=\"1&lt;2\"/>"},
    {"bare & in value", "<a x=\"A & B &; &#; &#x; &amp\"/>",
     "\r\n<a x=\"A &amp; B &amp;; &amp;#; &amp;#x; &amp;amp\"/>"},
    {"bare & in text", "<a>A & B</a>", "\r\n<a>A &amp; B</a>"},
    {"]]> in text", "<a>x]]>y]>z</a>", "\r\n<a>x]]&gt;y]>z</a>"},
    {"quote-like bytes kept in double-quoted value", "<a x=\"it's > 'b'\"/>",
     "\r\n<a x=\"it's > 'b'\"/>"},

    // GBK: trail bytes that look like ASCII are part of their character.
    {"GBK names, values, text",
     "<\xD7\xB4\xCC\xAC\xB3\xD8 \xB0\x40=\"\xB0\x5C\xB0\x5D\">\xB0\x7C</\xD7\xB4\xCC\xAC\xB3\xD8>",
     "\r\n<\xD7\xB4\xCC\xAC\xB3\xD8 "
     "\xB0\x40=\"\xB0\x5C\xB0\x5D\">\xB0\x7C</\xD7\xB4\xCC\xAC\xB3\xD8>"},
    {"GB18030 four-byte character", "<a x=\"\x94\x39\xFC\x36\">\x81\x30\x87\x30</a>",
     "\r\n<a x=\"\x94\x39\xFC\x36\">\x81\x30\x87\x30</a>"},
    // ']' (5D) is a GBK trail: 癩 is B0 5D, so "\xB0]]>" holds no "]]>".
    {"trail ']' is no CDATA end", "<a><![CDATA[\xB0]]]></a>", "\r\n<a><![CDATA[\xB0]]]></a>"},
    {"trail ']' needs no escape", "<a>\xB0]]>x</a>", "\r\n<a>\xB0]]>x</a>"},
    // A lead byte before markup, a space or the end is a stray byte on its own
    // (a truncated character); the markup after it still counts.
    {"stray lead byte before a quote", "<a x=\"\xB0\" y='\xB0'/>",
     "\r\n<a x=\"\xB0\" y=\"\xB0\"/>"},
    {"stray lead byte before a tag", "<a>x\xB0<b/></a>", "\r\n<a>x\xB0\r\n\t<b/>\r\n</a>"},
    {"stray lead byte before spaces", "<a> \xB0 \r\n</a>", "\r\n<a>\xB0</a>"},
    {"stray lead byte ending a name", "<a\xB0 x=\"1\"></a\xB0>", "\r\n<a\xB0 x=\"1\"/>"},
    // Undeclared UTF-8 with three-byte sequences is UTF-8 even where GBK
    // reads it too (中文 and é), and is saved as GB18030.
    {"undeclared three-byte UTF-8 converted", "<a x=\"\xE4\xB8\xAD\xE6\x96\x87\">\xC3\xA9</a>",
     "\r\n<a x=\"\xD6\xD0\xCE\xC4\">\xA8\xA6</a>"},
    // GBK that is UTF-8 by chance in two-byte sequences only (证券) is held.
    {"undeclared GBK in two-byte UTF-8 held", "<a x=\"\xD6\xA4\xC8\xAF\"/>",
     "\r\n<a x=\"\xD6\xA4\xC8\xAF\"/>"},
};

INSTANTIATE_TEST_SUITE_P(Documents, SavedForm, ::testing::ValuesIn(kSaveCases));

struct FailCase {
    const char* what;
    std::string input;
    XmlStatus status;
};

std::string manyAttributes(int count, const std::string& extra) {
    std::string s = "<a";
    for (int k = 1; k <= count; ++k) s += " a" + std::to_string(k) + "=\"v\"";
    return s + extra + "/>";
}

class OpenFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(OpenFailure, ReportsStatusAndStaysEmpty) {
    const FailCase& c = GetParam();
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<old x=\"1\"><kid/></old>"));
    EXPECT_FALSE(doc.openBytes(c.input)) << c.what;
    EXPECT_EQ(doc.lastError().status, c.status) << c.what << ": " << doc.lastError().reason;
    EXPECT_LE(doc.lastError().offset, c.input.size()) << c.what;
    EXPECT_FALSE(doc.lastError().reason.empty());
    EXPECT_EQ(doc.lastError().reason.find('\n'), std::string::npos);

    // The old tree is gone and every read gives its failure value.
    EXPECT_FALSE(doc.isOpen());
    EXPECT_EQ(doc.childCount("@1"), 0);
    int count = 7;
    EXPECT_FALSE(doc.tryChildCount("@1", count));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(doc.elementNameAt("@1"), "");
    std::string value = "kept";
    EXPECT_FALSE(doc.getAttribute("@1", "x", value));
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(doc.setAttribute("@1", "y", "2"));
    EXPECT_FALSE(doc.insertChild("@1", "b", ""));
    EXPECT_FALSE(doc.deleteElement("@1/@1"));
    StringSink sink;
    EXPECT_FALSE(doc.serialise(sink));
    EXPECT_TRUE(sink.bytes.empty());
    EXPECT_FALSE(doc.close());
}

const FailCase kFailCases[] = {
    {"empty", "", XmlStatus::NoRoot},
    {"spaces only", " \t\r\n", XmlStatus::NoRoot},
    {"declaration only", "<?xml version=\"1.0\"?>", XmlStatus::NoRoot},
    {"comment only", "<!-- only -->", XmlStatus::NoRoot},
    {"unclosed root", "<a>", XmlStatus::UnclosedTag},
    {"unclosed child", "<a><b></a>", XmlStatus::MismatchedTag},
    {"unclosed deeper", "<a><b><c/></b>", XmlStatus::UnclosedTag},
    {"wrong end tag", "<a></b>", XmlStatus::MismatchedTag},
    {"end tag case differs", "<a></A>", XmlStatus::MismatchedTag},
    {"end tag first", "</a>", XmlStatus::BadMarkup},
    {"end tag with space before name", "<a></ a>", XmlStatus::BadMarkup},
    {"truncated start tag", "<a", XmlStatus::Unterminated},
    {"truncated at '<'", "<a><", XmlStatus::Unterminated},
    {"truncated attribute", "<a x", XmlStatus::Unterminated},
    {"truncated after =", "<a x=", XmlStatus::Unterminated},
    {"truncated value", "<a x=\"1", XmlStatus::Unterminated},
    {"truncated end tag", "<a></a", XmlStatus::Unterminated},
    {"truncated at '/'", "<a/", XmlStatus::Unterminated},
    {"unquoted value", "<a x=1/>", XmlStatus::BadMarkup},
    {"attribute without value", "<a x/>", XmlStatus::BadMarkup},
    {"attributes not spaced", "<a x=\"1\"y=\"2\"/>", XmlStatus::BadMarkup},
    {"stray slash", "<a/ >", XmlStatus::BadMarkup},
    {"repeated attribute", "<a x=\"1\" x=\"2\"/>", XmlStatus::BadMarkup},
    {"repeat of the 16th attribute", manyAttributes(17, " a16=\"w\""), XmlStatus::BadMarkup},
    {"repeat of the 1st of many", manyAttributes(40, " a1=\"w\""), XmlStatus::BadMarkup},
    {"repeat after the names of the tag before", "<r><m a=\"1\" b=\"2\"/><m a=\"1\" a=\"2\"/></r>",
     XmlStatus::BadMarkup},
    {"repeat of a later name of the tag before", "<r><m a=\"1\" b=\"2\"/><m b=\"1\" b=\"2\"/></r>",
     XmlStatus::BadMarkup},
    {"second root", "<a/><b/>", XmlStatus::ContentAfterRoot},
    {"text after root", "<a/>x", XmlStatus::ContentAfterRoot},
    {"text before root", "x<a/>", XmlStatus::BadMarkup},
    {"binary", bytes("\0\x01\x02\xFF\xFE"), XmlStatus::BadMarkup},
    {"NUL in a name", bytes("<a\0/>"), XmlStatus::BadMarkup},
    {"empty tag", "<>", XmlStatus::BadMarkup},
    {"space before name", "< a/>", XmlStatus::BadMarkup},
    {"unknown <! construct", "<a><!ELEMENT x></a>", XmlStatus::BadMarkup},
    {"unterminated comment", "<a><!-- x</a>", XmlStatus::Unterminated},
    {"unterminated cdata", "<a><![CDATA[x</a>", XmlStatus::Unterminated},
    {"unterminated PI", "<?pi", XmlStatus::Unterminated},
    {"unterminated doctype", "<!DOCTYPE a [ <!ELEMENT a ANY>", XmlStatus::Unterminated},
    {"doctype after root", "<a/><!DOCTYPE a>", XmlStatus::BadMarkup},
    // The save drops the document type: a reference to an entity it declares
    // would be left undefined, and a copy would carry it into another file.
    {"declared entity used in a value",
     "<!DOCTYPE r [<!ENTITY co \"\xD6\xD0\xB9\xFA\">]><r a=\"&co;\"/>",
     XmlStatus::UnsupportedEntity},
    {"declared entity used in text", "<!DOCTYPE r [\n<!ENTITY co 'x'>\n]>\n<r><s>a&co;b</s></r>",
     XmlStatus::UnsupportedEntity},
    {"one of several declared entities used",
     "<!DOCTYPE r [<!ENTITY a \"1\"><!ENTITY  bb SYSTEM \"b.xml\">]><r v=\"&bb;\"/>",
     XmlStatus::UnsupportedEntity},
    {"cdata outside root", "<![CDATA[x]]><a/>", XmlStatus::BadMarkup},
    // A repaired value must not be searched as if it were still input.
    {"repaired value is not input", "<a b='\"-->'><!-- x", XmlStatus::Unterminated},
    {"lead byte at the very end", "<a>\xB0", XmlStatus::UnclosedTag},
};

INSTANTIATE_TEST_SUITE_P(Documents, OpenFailure, ::testing::ValuesIn(kFailCases));

TEST(OpenFailure, ReasonNamesTheTagsAndTheOffset) {
    XmlDocument doc;
    EXPECT_FALSE(doc.openBytes("<a>\r\n  <b></a>"));
    EXPECT_EQ(doc.lastError().status, XmlStatus::MismatchedTag);
    EXPECT_EQ(doc.lastError().offset, 10u);
    EXPECT_EQ(doc.lastError().reason, "mismatched end tag </a> for <b> at byte 10");

    EXPECT_FALSE(doc.openBytes("<a><b>"));
    EXPECT_EQ(doc.lastError().reason, "element <b> is not closed at byte 6");

    // After a tag that named the same, the repeat is still found at its name.
    EXPECT_FALSE(doc.openBytes("<r><m a=\"1\" b=\"2\"/><m a=\"1\" a=\"2\"/></r>"));
    EXPECT_EQ(doc.lastError().reason, "repeated attribute a at byte 28");
}

// UTF-16 little-endian bytes of `units`.
std::string utf16le(std::u16string_view units) {
    std::string out;
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

struct LineCase {
    const char* what;
    std::string input;
    XmlStatus status;
    std::size_t line;
};

TEST(OpenFailure, LineOfTheFailure) {
    const LineCase cases[] = {
        {"first line", "<a></b>", XmlStatus::MismatchedTag, 1},
        {"LF lines", "<a>\n<b>\n</a>", XmlStatus::MismatchedTag, 3},
        {"CR LF lines", "<r>\r\n\t<s x='1'\r\n y=2/>", XmlStatus::BadMarkup, 3},
        {"CR alone ends no line", "<r>\r<b>\r</r>", XmlStatus::MismatchedTag, 1},
        {"at the end", "<a>\n\n", XmlStatus::UnclosedTag, 3},
        {"line feeds inside a value count", "<a x=\"\xB0\x40\n\">\n\xB0\x5C</b>",
         XmlStatus::MismatchedTag, 3},
        {"text before the root", "\n x<a/>", XmlStatus::BadMarkup, 2},
        // 上 (U+4E0A) is 0A 4E: half of it is no line feed.
        {"UTF-16 counts its own line feeds", "\xFF\xFE" + utf16le(u"<a>\u4E0A\n<b>\xD800</b></a>"),
         XmlStatus::BadEncoding, 2},
    };
    for (const LineCase& c : cases) {
        XmlDocument doc;
        EXPECT_FALSE(doc.openBytes(c.input)) << c.what;
        EXPECT_EQ(doc.lastError().status, c.status) << c.what << ": " << doc.lastError().reason;
        EXPECT_EQ(doc.lastError().line, c.line) << c.what;
    }
    // Failures before any byte is parsed have no line.
    XmlDocument doc;
    EXPECT_FALSE(doc.open("no such file.xml"));
    EXPECT_EQ(doc.lastError().line, 0u);
    EXPECT_FALSE(doc.save("never.xml"));
    EXPECT_EQ(doc.lastError().line, 0u);
}

TEST(OpenFailure, EveryStatusHasItsOwnName) {
    const std::pair<XmlStatus, const char*> kAll[] = {
        {XmlStatus::Ok, "Ok"},
        {XmlStatus::FileNotFound, "FileNotFound"},
        {XmlStatus::NotAFile, "NotAFile"},
        {XmlStatus::ReadFailed, "ReadFailed"},
        {XmlStatus::TooLarge, "TooLarge"},
        {XmlStatus::OutOfMemory, "OutOfMemory"},
        {XmlStatus::UnsupportedEncoding, "UnsupportedEncoding"},
        {XmlStatus::BadEncoding, "BadEncoding"},
        {XmlStatus::NoRoot, "NoRoot"},
        {XmlStatus::BadMarkup, "BadMarkup"},
        {XmlStatus::Unterminated, "Unterminated"},
        {XmlStatus::UnclosedTag, "UnclosedTag"},
        {XmlStatus::MismatchedTag, "MismatchedTag"},
        {XmlStatus::ContentAfterRoot, "ContentAfterRoot"},
        {XmlStatus::NothingToSave, "NothingToSave"},
        {XmlStatus::ReadOnly, "ReadOnly"},
        {XmlStatus::AccessDenied, "AccessDenied"},
        {XmlStatus::Busy, "Busy"},
        {XmlStatus::DiskFull, "DiskFull"},
        {XmlStatus::Changed, "Changed"},
        {XmlStatus::WriteFailed, "WriteFailed"},
        {XmlStatus::HardLinked, "HardLinked"},
        {XmlStatus::BackupRemains, "BackupRemains"},
        {XmlStatus::UnsupportedEntity, "UnsupportedEntity"},
    };
    for (const auto& [status, name] : kAll) EXPECT_STREQ(statusName(status), name);
    EXPECT_EQ(static_cast<int>(XmlStatus::UnsupportedEntity) + 1, static_cast<int>(std::size(kAll)))
        << "a status without a name here";
}

// One English phrase per status; a file failure's status says what the file
// layer says, so the same failure reads alike wherever it is told.
TEST(OpenFailure, EveryStatusHasItsPhraseAndFileStatusesTheFileLayers) {
    for (int i = 0; i <= static_cast<int>(XmlStatus::UnsupportedEntity); ++i) {
        const auto status = static_cast<XmlStatus>(i);
        EXPECT_STRNE(englishPhrase(status), "") << statusName(status);
        EXPECT_STRNE(englishPhrase(status), "error") << statusName(status);
    }
    for (int i = 1; i <= static_cast<int>(FileFailure::BackupRemains); ++i) {
        const auto failure = static_cast<FileFailure>(i);
        const XmlStatus saved = statusOfFileFailure(failure, true);
        if (saved != XmlStatus::WriteFailed || failure == FileFailure::WriteFailed) {
            EXPECT_STREQ(englishPhrase(saved), englishPhrase(failure)) << statusName(saved);
        }
    }
}

// What each failure of the file layer becomes in an open and in a save. An
// open names only what it can tell the user about a file to read (no
// permission is a failed read, as the command-line tool reports it); a save
// names what stands in the way of writing.
TEST(OpenFailure, FileFailuresBecomeTheStatusOfAReadOrASave) {
    using F = FileFailure;
    using S = XmlStatus;
    const struct {
        FileFailure failure;
        XmlStatus read, save;
    } kCases[] = {
        {F::None, S::ReadFailed, S::WriteFailed},
        {F::NotFound, S::FileNotFound, S::WriteFailed},
        {F::NotAFile, S::NotAFile, S::WriteFailed},
        {F::TooLarge, S::TooLarge, S::TooLarge},
        {F::OutOfMemory, S::OutOfMemory, S::OutOfMemory},
        {F::ReadFailed, S::ReadFailed, S::WriteFailed},
        {F::ReadOnly, S::ReadFailed, S::ReadOnly},
        {F::AccessDenied, S::ReadFailed, S::AccessDenied},
        {F::Busy, S::ReadFailed, S::Busy},
        {F::DiskFull, S::ReadFailed, S::DiskFull},
        {F::Changed, S::ReadFailed, S::Changed},
        {F::WriteFailed, S::ReadFailed, S::WriteFailed},
        {F::HardLinked, S::ReadFailed, S::HardLinked},
        {F::BackupRemains, S::FileNotFound, S::BackupRemains},
    };
    for (const auto& c : kCases) {
        const int failure = static_cast<int>(c.failure);
        EXPECT_STREQ(statusName(statusOfFileFailure(c.failure, false)), statusName(c.read))
            << failure;
        EXPECT_STREQ(statusName(statusOfFileFailure(c.failure, true)), statusName(c.save))
            << failure;
    }
    EXPECT_EQ(static_cast<int>(F::BackupRemains) + 1, static_cast<int>(std::size(kCases)))
        << "a file failure without its statuses here";
}

TEST(OpenFailure, EveryTruncationOfADocumentFails) {
    const std::string whole =
        "<?xml version=\"1.0\" encoding=\"gbk\"?>\r\n<!DOCTYPE r [<!ENTITY e \"x\">]>"
        "<r a=\"1\" b='\xB0\x40'><!-- c --><s>t &amp; u</s><![CDATA[d]]><t/></r>";
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(whole));
    for (std::size_t len = 0; len < whole.size(); ++len) {
        EXPECT_FALSE(doc.openBytes(std::string_view(whole).substr(0, len))) << "length " << len;
        EXPECT_FALSE(doc.isOpen());
    }
}

TEST(OpenSuccess, ClearsTheLastError) {
    XmlDocument doc;
    EXPECT_FALSE(doc.openBytes("<a>"));
    EXPECT_TRUE(doc.openBytes("<a/>"));
    EXPECT_EQ(doc.lastError().status, XmlStatus::Ok);
    EXPECT_TRUE(doc.lastError().reason.empty());
}

TEST(OpenSuccess, HugeAttributeCountGivesASoundTree) {
    const std::string input = manyAttributes(20000, "");
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(input));
    std::string value;
    EXPECT_TRUE(doc.getAttribute("@1", "a20000", value));
    EXPECT_FALSE(doc.setAttribute("@1", "a777", "again"));
    EXPECT_TRUE(doc.setAttribute("@1", "a20001", "v"));
    XmlDocument again;
    EXPECT_TRUE(again.openBytes(testing::serialised(doc)));
    EXPECT_TRUE(again.getAttribute("@1", "a20001", value));
}

TEST(OpenSuccess, SavedFormReadsBackToItself) {
    // The repairs must leave something that parses to the same bytes again.
    for (const SaveCase& c : kSaveCases) {
        std::string once = savedForm(c.input);
        EXPECT_EQ(savedForm(once), once) << c.what;
    }
}

}  // namespace
}  // namespace cobranth

namespace cobranth {
namespace {

TEST(SaveOptions, OtherEncodingNameLineEndAndIndent) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<a><b x='1'>t<c/></b><d/></a>"));
    SaveOptions options;
    options.encoding = "GBK";
    options.lineEnd = "\n";
    options.indent = "  ";
    StringSink sink;
    ASSERT_TRUE(doc.serialise(sink, options));
    EXPECT_EQ(sink.bytes,
              "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<a>\n  <b x=\"1\">t\n    <c/>\n  </b>\n  "
              "<d/>\n</a>");
}

}  // namespace
}  // namespace cobranth
