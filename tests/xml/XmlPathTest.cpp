// NodePath resolution, the reads that go through it, and the edits.
#include <gtest/gtest.h>

#include <string>

#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

namespace cobranth {
namespace {

using testing::kDecl;
using testing::serialised;

// 癅 (B0 40), 癨 (B0 5C), 癩 (B0 5D) and 皘 (B0 7C) end in bytes that read as
// '@', '\', ']' and '|' on their own.
const char kTree[] =
    "<root id=\"r\">"
    "<a id=\"1\"/>"
    "<b id=\"2\"><c id=\"3\"/><c id=\"3b\"/></b>"
    "<a id=\"4\"/>"
    "<\xB0\x40\xB0\x5C id=\"5\"><x id=\"6\"/></\xB0\x40\xB0\x5C>"
    "<\xB0\x5D\xB0\x7C id=\"7\"/>"
    "</root>";

struct PathCase {
    // A step is either @N, a 1-based position among all child elements whatever their names, or a
    // name, which picks the first child so called. The first step must match the root itself.
    std::string path;
    const char* id;  // the id attribute of the element reached; nullptr when the path fails
};

// The document is parsed afresh for each row of the table, so no case can see what another one
// did.
class Paths : public ::testing::TestWithParam<PathCase> {
protected:
    // A fatal failure here makes gtest skip the test body, so a parse error is not also reported
    // as a path error.
    void SetUp() override { ASSERT_TRUE(doc.openBytes(kTree)); }
    XmlDocument doc;
};

TEST_P(Paths, ResolveOrFail) {
    const PathCase& c = GetParam();
    // Neither starting value is one that a successful read of kTree could give, so finding them
    // unchanged after a failure proves that the out parameters were not written.
    std::string id = "untouched";
    int count = -5;
    if (c.id) {
        EXPECT_TRUE(doc.getAttribute(c.path, "id", id)) << c.path;
        EXPECT_EQ(id, c.id) << c.path;
        // An empty string is how elementNameAt reports failure, so any other result means the path
        // resolved.
        EXPECT_NE(doc.elementNameAt(c.path), "") << c.path;
        EXPECT_TRUE(doc.tryChildCount(c.path, count)) << c.path;
    } else {
        EXPECT_FALSE(doc.getAttribute(c.path, "id", id)) << c.path;
        EXPECT_EQ(id, "untouched");
        EXPECT_EQ(doc.elementNameAt(c.path), "") << c.path;
        EXPECT_FALSE(doc.tryChildCount(c.path, count)) << c.path;
        EXPECT_EQ(count, -5);
        // Failure reads as 0 here, the same as an element without children; only tryChildCount
        // tells the two apart.
        EXPECT_EQ(doc.childCount(c.path), 0) << c.path;
    }
}

// As an example, "@1/@2/@2/" goes from the root to its second child b, then to the second c,
// giving "3b"; one trailing slash is allowed, two are not. Leading zeros are accepted, but a sign,
// a space or trailing letters after @ are not. The twenty-digit position exceeds 64 bits and must
// fail rather than wrap round to a real child. Names compare whole and case-sensitively.
const PathCase kPathCases[] = {
    {"@1", "r"},
    {"root", "r"},
    {"@1/", "r"},
    {"root/", "r"},
    {"@01", "r"},
    {"@1/@1", "1"},
    {"@1/@2/@1", "3"},
    {"@1/@2/@2/", "3b"},
    {"@1/@3", "4"},
    {"@1/@3/", "4"},
    {"@1/@01", "1"},
    {"@1/a", "1"},  // the first child so named
    {"root/b/c", "3"},
    {"@1/b/@2", "3b"},
    {"@1/\xB0\x40\xB0\x5C", "5"},
    {"@1/\xB0\x40\xB0\x5C/x", "6"},
    {"@1/@4/@1/", "6"},
    {"@1/\xB0\x5D\xB0\x7C", "7"},
    {"@1/\xB0\x5D\xB0\x7C/", "7"},
    {"@1/\xB0\x5D\xB0\x7C//", nullptr},
    {"@1/\xB0\x5D", nullptr},
    {"", nullptr},
    {"/", nullptr},
    {"/@1", nullptr},
    {"@2", nullptr},
    {"@0", nullptr},
    {"roo", nullptr},
    {"rootx", nullptr},
    {"@1//@2", nullptr},
    {"@1/@2//", nullptr},
    {"@1/@6", nullptr},
    {"@1/@0", nullptr},
    {"@1/@", nullptr},
    {"@1/@1x", nullptr},
    {"@1/@-1", nullptr},
    {"@1/@ 1", nullptr},
    {"@1/@99999999999999999999", nullptr},
    {"@1/d", nullptr},
    {"@1/A", nullptr},
    {"@1/\xB0\x40", nullptr},  // a prefix of a name is no name
    {"@1/@1/@1", nullptr},
    {"@1/a/b", nullptr},
};

// The prefix makes this suite Tree/Paths, which keeps it apart from the plain tests below that are
// also filed under Paths.
INSTANTIATE_TEST_SUITE_P(Tree, Paths, ::testing::ValuesIn(kPathCases));

TEST(Paths, NamesAndCounts) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(kTree));
    EXPECT_EQ(doc.elementNameAt("@1"), "root");
    EXPECT_EQ(doc.elementNameAt("@1/@4"), "\xB0\x40\xB0\x5C");
    EXPECT_EQ(doc.elementNameAt("@1/@5"), "\xB0\x5D\xB0\x7C");
    // Only direct children count: a, b, a and the two double-byte names make five, and the
    // elements nested in them add nothing.
    EXPECT_EQ(doc.childCount("@1"), 5);
    EXPECT_EQ(doc.childCount("@1/@2"), 2);
    EXPECT_EQ(doc.childCount("@1/@1"), 0);
    // Starting from -1 shows that the 0 is really written for a childless element.
    int count = -1;
    EXPECT_TRUE(doc.tryChildCount("@1/@1", count));
    EXPECT_EQ(count, 0);
}

TEST(Paths, RootWithThreeChildren) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<r><a/><b/><c/></r>"));
    EXPECT_EQ(doc.elementNameAt("@1/@3/"), "c");
    EXPECT_EQ(doc.elementNameAt("@1/@4"), "");
}

TEST(Attributes, DecodedOnReadOtherReferencesKept) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(
        "<a v=\"&lt;&gt;&amp;&quot;&apos;&quote;|&nbsp;&#65;&amp;lt;&\xB0\x40;\" e=''/>"));
    std::string value;
    ASSERT_TRUE(doc.getAttribute("@1", "v", value));
    // Decoding is a single pass: &amp;lt; becomes &lt; and is not decoded again to <. The
    // nonstandard &quote; also yields a double quote, while &nbsp;, &#65; and the double-byte
    // reference come back as they were.
    EXPECT_EQ(value, "<>&\"'\"|&nbsp;&#65;&lt;&\xB0\x40;");
    ASSERT_TRUE(doc.getAttribute("@1", "e", value));
    EXPECT_EQ(value, "");
    // The last read left value empty, so it needs a visible content before the failing lookups can
    // be shown to leave it alone.
    value = "kept";
    EXPECT_FALSE(doc.getAttribute("@1", "V", value));
    EXPECT_FALSE(doc.getAttribute("@1", "", value));
    EXPECT_EQ(value, "kept");
}

TEST(Attributes, RepairedValuesReadAsWritten) {
    XmlDocument doc;
    // The bare < and & are not well-formed XML, yet opening succeeds and the reads return the
    // characters as typed.
    ASSERT_TRUE(doc.openBytes("<a q='say \"hi\"' l=\"1<2\" m=\"A & B\"/>"));
    std::string value;
    ASSERT_TRUE(doc.getAttribute("@1", "q", value));
    EXPECT_EQ(value, "say \"hi\"");
    ASSERT_TRUE(doc.getAttribute("@1", "l", value));
    EXPECT_EQ(value, "1<2");
    ASSERT_TRUE(doc.getAttribute("@1", "m", value));
    EXPECT_EQ(value, "A & B");
}

TEST(Edits, SetAttributeAppendsLastAndNeverReplaces) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<r><a x=\"1\"/><b x=\"2\"/></r>"));
    EXPECT_TRUE(doc.setAttribute("@1/@1", "y", "a<b&\"c'>"));
    EXPECT_TRUE(doc.setAttribute("@1/@1", "e", ""));
    // A name already present is refused, and the read of x further down confirms that its value is
    // still 1.
    EXPECT_FALSE(doc.setAttribute("@1/@1", "x", "other"));
    // The value mixes a real quote with double-byte characters ending in 5C and 40; only the quote
    // may be escaped in the output.
    EXPECT_TRUE(doc.setAttribute("@1/@2", "\xD7\xB4\xCC\xAC", "\xB0\x5C\"\xB0\x40"));
    // An earlier element grows after a later one did: order must hold anyway.
    EXPECT_TRUE(doc.setAttribute("@1/@1", "z", "3"));
    EXPECT_FALSE(doc.setAttribute("@1/@3", "x", "1"));
    // The last entry is a lead byte with no second byte, so it is no complete character.
    for (const char* bad : {"", "a b", "a/b", "<", "a=", "a\"", "\xB0"})
        EXPECT_FALSE(doc.setAttribute("@1", bad, "v")) << bad;

    std::string value;
    ASSERT_TRUE(doc.getAttribute("@1/@1", "y", value));
    EXPECT_EQ(value, "a<b&\"c'>");
    ASSERT_TRUE(doc.getAttribute("@1/@1", "x", value));
    EXPECT_EQ(value, "1");
    // New attributes follow x in the order they were set: y, e, z. The refused calls leave no
    // trace.
    EXPECT_EQ(serialised(doc),
              kDecl +
                  "\r\n<r>"
                  "\r\n\t<a x=\"1\" y=\"a&lt;b&amp;&quot;c&apos;&gt;\" e=\"\" z=\"3\"/>"
                  "\r\n\t<b x=\"2\" \xD7\xB4\xCC\xAC=\"\xB0\x5C&quot;\xB0\x40\"/>"
                  "\r\n</r>");
}

TEST(Edits, InsertChildAppendsLast) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<r><a/></r>"));
    EXPECT_TRUE(doc.insertChild("@1", "b", "t & <u>"));
    EXPECT_TRUE(doc.insertChild("@1/@1", "c", ""));
    // An element inserted a moment ago can be addressed at once, here by name and on the next line
    // by position.
    EXPECT_TRUE(doc.insertChild("@1/b", "\xD7\xB4\xCC\xAC", "\xB3\xD8"));
    EXPECT_TRUE(doc.setAttribute("@1/@2/@1", "k", "v"));
    for (const char* bad : {"", "a b", "a>", "\xB0"}) EXPECT_FALSE(doc.insertChild("@1", bad, ""));
    EXPECT_FALSE(doc.insertChild("@1/@9", "x", ""));
    EXPECT_EQ(doc.childCount("@1"), 2);
    EXPECT_EQ(doc.elementNameAt("@1/@2/@1"), "\xD7\xB4\xCC\xAC");
    // Text is escaped on output and comes before child elements. An element with text alone stays
    // on one line, and one with neither is written self-closed.
    EXPECT_EQ(serialised(doc), kDecl +
                                   "\r\n<r>"
                                   "\r\n\t<a>\r\n\t\t<c/>\r\n\t</a>"
                                   "\r\n\t<b>t &amp; &lt;u&gt;"
                                   "\r\n\t\t<\xD7\xB4\xCC\xAC k=\"v\">\xB3\xD8</\xD7\xB4\xCC\xAC>"
                                   "\r\n\t</b>"
                                   "\r\n</r>");
}

TEST(Edits, DeleteMovesLaterSiblingsUp) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<r><a/><b><x/><y/></b><c/><d/></r>"));
    // The root cannot be deleted, whether it is reached by position or by name.
    EXPECT_FALSE(doc.deleteElement("@1"));
    EXPECT_FALSE(doc.deleteElement("r/"));
    EXPECT_FALSE(doc.deleteElement("@1/@5"));
    // The whole subtree goes, x and y included, and c moves from position 3 to 2.
    EXPECT_TRUE(doc.deleteElement("@1/b"));
    EXPECT_EQ(doc.childCount("@1"), 3);
    EXPECT_EQ(doc.elementNameAt("@1/@2"), "c");
    EXPECT_EQ(doc.elementNameAt("@1/b"), "");
    // Deleting from the last position down keeps lower positions naming the same children.
    for (int k = doc.childCount("@1"); k >= 2; --k)
        EXPECT_TRUE(doc.deleteElement("@1/@" + std::to_string(k)));
    // The loop removed d at 3 and then c at 2, so only a is left and e becomes the second child.
    EXPECT_TRUE(doc.insertChild("@1", "e", ""));
    EXPECT_EQ(serialised(doc), kDecl + "\r\n<r>\r\n\t<a/>\r\n\t<e/>\r\n</r>");
    EXPECT_TRUE(doc.deleteElement("@1/@1"));
    // The path names e this time, because deleting a moved it up to position 1.
    EXPECT_TRUE(doc.deleteElement("@1/@1/"));
    EXPECT_EQ(serialised(doc), kDecl + "\r\n<r/>");
}

TEST(Edits, CloseDropsChanges) {
    XmlDocument doc;
    // Closing reports false when nothing is open, both before the first open and on a second
    // close.
    EXPECT_FALSE(doc.close());
    ASSERT_TRUE(doc.openBytes("<r/>"));
    EXPECT_TRUE(doc.insertChild("@1", "a", ""));
    EXPECT_TRUE(doc.close());
    EXPECT_FALSE(doc.close());
    EXPECT_FALSE(doc.isOpen());
    EXPECT_EQ(doc.childCount("@1"), 0);
    EXPECT_FALSE(doc.insertChild("@1", "a", ""));
}

TEST(Edits, MovedDocumentKeepsItsTree) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<r><a/></r>"));
    XmlDocument other = std::move(doc);
    EXPECT_EQ(other.childCount("@1"), 1);
    // This covers move assignment into an object that was itself moved from, after the move
    // construction above.
    doc = std::move(other);
    EXPECT_EQ(doc.elementNameAt("@1/@1"), "a");
}

}  // namespace
}  // namespace cobranth
