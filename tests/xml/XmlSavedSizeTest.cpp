// The count of saved bytes, taken before a save builds anything, against the
// bytes the writer then puts out: for generated documents in every save form,
// before and after edits; and the save that the count stops for being too large.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/TestFiles.h"
#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

namespace cobranth {
namespace {

// A well-formed document that uses what the reader keeps, repairs or drops:
// names with GBK characters whose trails read as markup, attributes spaced
// and quoted every way, references, values that need repairing, text runs,
// CDATA, comments, processing instructions, nesting.
class DocumentMaker {
public:
    explicit DocumentMaker(unsigned seed) : random_(seed) {}

    std::string make() {
        std::string out;
        if (chance(2)) out += "<?xml version=\"1.0\" encoding=\"gbk\"?>\r\n";
        if (chance(4)) out += "<!DOCTYPE r [<!ENTITY e \"x\">]>";
        element(out, 0);
        if (chance(3)) out += "\r\n<!-- end -->";
        return out;
    }

private:
    bool chance(int in) { return std::uniform_int_distribution<int>(0, in - 1)(random_) == 0; }
    template <std::size_t N>
    const char* pick(const char* const (&from)[N]) {
        return from[std::uniform_int_distribution<std::size_t>(0, N - 1)(random_)];
    }

    void element(std::string& out, int depth) {
        static const char* const kNames[] = {
            "stk", "pool", "a", "\xD7\xB4\xCC\xAC", "\xB0\x40\xB0\x5C", "x.y-z", "\xB0\x5D"};
        const std::string name = pick(kNames);
        out += "<" + name;
        attributes(out);
        const int children = depth < 5 ? std::uniform_int_distribution<int>(0, 4)(random_) : 0;
        if (children == 0 && chance(2)) {
            out += chance(3) ? " />" : "/>";
            return;
        }
        out += ">";
        text(out);
        for (int k = 0; k < children; ++k) {
            if (chance(6)) out += "<!-- c -->";
            if (chance(8)) out += "<?pi x?>";
            out += chance(2) ? "\r\n\t" : "";
            element(out, depth + 1);
            if (chance(5)) text(out);
        }
        out += "</" + name + (chance(5) ? " >" : ">");
    }

    void attributes(std::string& out) {
        static const char* const kAttrNames[] = {"code",   "setcode", "name", "\xB0\x40",
                                                 "indate", "intime",  "v"};
        static const char* const kValues[] = {
            "600000", "",    "\xB9\xC9\xC6\xB1", "&#54;00",          "&amp;&lt;", "A & B", "1<2",
            "it's",   "a>b", "&quote;&nbsp;",    "\xB0\x5C\xB0\x5D", "\xB0"};
        static const char* const kGaps[] = {" ", "  ", "\t", "\r\n "};
        const int count = std::uniform_int_distribution<int>(0, 5)(random_);
        std::vector<std::string> used;
        for (int k = 0; k < count; ++k) {
            const std::string name = pick(kAttrNames);
            if (std::find(used.begin(), used.end(), name) != used.end()) continue;
            used.push_back(name);
            std::string value = pick(kValues);
            const bool single = chance(4);
            if (single) {
                if (value.find('\'') != std::string::npos) value = "say \"hi\"";
            }
            const char quote = single ? '\'' : '"';
            out += pick(kGaps) + name + (chance(6) ? " = " : "=") + quote + value + quote;
        }
    }

    void text(std::string& out) {
        static const char* const kTexts[] = {
            "",      "  ",        "t",        " trimmed \r\n",        "A & B",
            "x]]>y", "&gt;&#65;", "\xB0]]>z", "<![CDATA[<raw> & ]]>", "\xD7\xB4\xCC\xAC\xB3\xD8"};
        out += pick(kTexts);
    }

    std::mt19937 random_;
};

std::vector<SaveOptions> saveForms() {
    std::vector<SaveOptions> forms(5);
    forms[1].indent = "";
    forms[1].lineEnd = "";
    forms[2].indent = "  ";
    forms[2].lineEnd = "\n";
    forms[2].encoding = "GBK";
    forms[3].indent = "\t\t\t";
    forms[3].lineEnd = "\r";
    forms[4].indent = " \t";
    forms[4].encoding = "";
    return forms;
}

// The count and the bytes agree in every save form; "" when they do.
std::string countsAgree(const XmlDocument& doc) {
    for (const SaveOptions& form : saveForms()) {
        StringSink sink;
        if (!doc.serialise(sink, form)) return "serialise failed";
        if (doc.savedSize(form) != sink.bytes.size())
            return "counted " + std::to_string(doc.savedSize(form)) + ", wrote " +
                   std::to_string(sink.bytes.size()) + " (indent '" + form.indent + "')";
    }
    return {};
}

// Edits that give elements attributes held one by one, children in moved
// child lists, deleted subtrees and copied values, one by one and in runs.
void edit(XmlDocument& doc, const XmlDocument& source, unsigned seed) {
    std::mt19937 random(seed);
    const XmlNode root = doc.find("@1");
    for (int k = 0; k < 6; ++k) {
        const int count = doc.childCount(root);
        const XmlNode some =
            count > 0 ? doc.child(root, std::uniform_int_distribution<int>(1, count)(random))
                      : root;
        doc.setAttribute(some, "e" + std::to_string(k), "<&>\"' \xB0\x40");
        const XmlNode added = doc.insertChild(k % 2 ? some : root, "n", k % 3 ? "t & u" : "");
        doc.copyAttribute(added, source, source.find("@1"), "code");
        doc.copyAttribute(added, source, source.find("@1/@1"), "v");
        // As the saved run of a new element, or one by one behind its text.
        doc.copyAttributes(doc.insertChild(some, "b", k % 2 ? "t" : ""), source,
                           source.find("@1/@" + std::to_string(k + 1)), {"code", "v", "x"});
    }
    std::vector<unsigned char> marks;
    for (int k = 0; k < doc.childCount(root); ++k) marks.push_back(random() % 3 == 0);
    doc.deleteMarkedChildren(root, marks);
    doc.deleteElement("@1/@1/@1");
}

TEST(SavedSize, AgreesWithTheBytesWrittenForGeneratedDocuments) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const std::string input = DocumentMaker(seed).make();
        XmlDocument doc, source;
        ASSERT_TRUE(doc.openBytes(input)) << seed << ": " << doc.lastError().reason << "\n"
                                          << input;
        ASSERT_TRUE(source.openBytes(input));
        EXPECT_EQ(countsAgree(doc), "") << "seed " << seed << "\n" << input;
        edit(doc, source, seed);
        EXPECT_EQ(countsAgree(doc), "") << "seed " << seed << " after edits\n" << input;
    }
}

TEST(SavedSize, IsTheSizeOfTheSavedFile) {
    testing::TempDir dir;
    XmlDocument doc;
    EXPECT_EQ(doc.savedSize(), 0u);
    ASSERT_TRUE(doc.openBytes(DocumentMaker(7).make()));
    const auto file = dir.file("saved.xml");
    for (const SaveOptions& form : saveForms()) {
        ASSERT_TRUE(doc.save(file, form)) << doc.lastError().reason;
        EXPECT_EQ(std::filesystem::file_size(file), doc.savedSize(form));
    }
    std::string written;
    SaveOptions keep;
    keep.written = &written;
    ASSERT_TRUE(doc.save(file, keep));
    EXPECT_EQ(written, testing::readBytes(file));
    EXPECT_EQ(written, testing::serialised(doc));
}

// 50,000 levels with one tab per level would save as some 2.5 GB: the count
// stops the save before any of it is built, and the target stays as it was.
TEST(SavedSize, SaveOverTheLimitFailsBeforeBuilding) {
    constexpr int kDepth = 50000;
    std::string input;
    for (int k = 0; k < kDepth; ++k) input += "<e>";
    for (int k = 0; k < kDepth; ++k) input += "</e>";
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(input));
    EXPECT_GT(doc.savedSize(), kMaxFileBytes);

    testing::TempDir dir;
    const auto file = dir.write("target.xml", "<old/>");
    EXPECT_FALSE(doc.save(file));
    EXPECT_EQ(doc.lastError().status, XmlStatus::TooLarge);
    EXPECT_EQ(testing::readBytes(file), "<old/>");
    EXPECT_TRUE(doc.isOpen());

    // Without the indent the same tree saves.
    SaveOptions flat;
    flat.indent = "";
    ASSERT_TRUE(doc.save(file, flat)) << doc.lastError().reason;
    EXPECT_EQ(doc.lastError().status, XmlStatus::Ok);
    EXPECT_EQ(std::filesystem::file_size(file), doc.savedSize(flat));
}

// A save over the limit says what makes it large: the nesting, where the
// indent alone does (a small file of 50,000 levels), else the size.
TEST(SavedSize, TheReasonOfASaveOverTheLimitNamesTheNesting) {
    std::string deep;
    for (int k = 0; k < 50000; ++k) deep += "<e>";
    for (int k = 0; k < 50000; ++k) deep += "</e>";
    std::string wide = "<r>";
    for (int k = 0; k < 50000; ++k) wide += "<e/>";
    wide += "</r>";
    SaveOptions longLineEnd;
    longLineEnd.lineEnd = std::string(50000, '\n');
    const struct {
        const char* what;
        std::string input;
        SaveOptions form;
        std::size_t levels;
        const char* reasonHas;
    } cases[] = {
        {"50,000 levels", deep, {}, 50000,
         "pool.xml: the saved form would be over 2 GB: nested 50000 levels, one tab per level"},
        {"as large without the indent", wide, longLineEnd, 0,
         "would be over the size limit of 2147483647 bytes"},
    };
    testing::TempDir dir;
    const auto file = dir.write("pool.xml", "<old/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        ASSERT_TRUE(doc.openBytes(c.input));
        EXPECT_EQ(doc.nestingOverTheLimit(c.form), c.levels);
        EXPECT_FALSE(doc.save(file, c.form));
        EXPECT_EQ(doc.lastError().status, XmlStatus::TooLarge);
        EXPECT_EQ(doc.lastError().nestingLevels, c.levels);
        EXPECT_NE(doc.lastError().reason.find(c.reasonHas), std::string::npos)
            << doc.lastError().reason;
        EXPECT_EQ(testing::readBytes(file), "<old/>");
        // The same tree in a form that fits is not too deep.
        SaveOptions flat = c.form;
        flat.indent.clear();
        flat.lineEnd.clear();
        EXPECT_EQ(doc.nestingOverTheLimit(flat), 0u);
    }
}

}  // namespace
}  // namespace cobranth
