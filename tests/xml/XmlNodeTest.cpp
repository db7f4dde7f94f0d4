// The resolved-element calls the merge loops are built on: what they reach,
// what a null or deleted element answers, handles across inserts and
// deletes, one-pass deletes, copies that keep references, file stamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/TestFiles.h"
#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

namespace cobranth {
namespace {

using testing::kDecl;
using testing::serialised;

// Every element carries its id; 癅 (B0 40) ends in a byte that reads as '@'.
const char kTree[] =
    "<root id=\"r\">"
    "<a id=\"1\"/>"
    "<b id=\"2\"><c id=\"3\"/><c id=\"3b\"/></b>"
    "<\xB0\x40 id=\"4\"><x id=\"5\"/></\xB0\x40>"
    "</root>";

std::string idOf(const XmlDocument& doc, XmlNode node) {
    std::string id = "<none>";
    doc.getAttribute(node, "id", id);
    return id;
}

struct NodeCase {
    const char* what;
    std::function<XmlNode(XmlDocument&)> pick;
    const char* id;  // nullptr: the pick names no element in the tree
    int children;
    const char* name;
    bool stale = false;  // a handle to an element that is gone: not null, yet nothing
};

class NodeCalls : public ::testing::TestWithParam<NodeCase> {};

TEST_P(NodeCalls, ReachOrGiveFailureValues) {
    const NodeCase& c = GetParam();
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(kTree));
    const XmlNode node = c.pick(doc);
    EXPECT_EQ(static_cast<bool>(node), c.id != nullptr || c.stale) << c.what;
    EXPECT_EQ(doc.childCount(node), c.children) << c.what;
    EXPECT_EQ(doc.elementName(node), c.name) << c.what;
    std::string id = "untouched";
    EXPECT_EQ(doc.getAttribute(node, "id", id), c.id != nullptr) << c.what;
    EXPECT_EQ(id, c.id ? c.id : "untouched") << c.what;
    if (c.children > 0) {
        EXPECT_TRUE(doc.child(node, c.children)) << c.what;
    }
    EXPECT_FALSE(doc.child(node, c.children + 1)) << c.what;
    EXPECT_FALSE(doc.child(node, 0)) << c.what;
    EXPECT_FALSE(doc.child(node, -1)) << c.what;
    if (!c.id) {
        // Edits through a node that is not there change nothing.
        const std::string before = serialised(doc);
        EXPECT_FALSE(doc.setAttribute(node, "k", "v")) << c.what;
        EXPECT_FALSE(doc.insertChild(node, "k", "")) << c.what;
        EXPECT_FALSE(doc.copyAttribute(node, doc, doc.find("@1"), "id")) << c.what;
        EXPECT_EQ(doc.deleteMarkedChildren(node, {1, 1, 1}), 0) << c.what;
        EXPECT_EQ(serialised(doc), before) << c.what;
    }
}

XmlNode deletedNode(XmlDocument& doc, const char* path, const char* deletePath) {
    const XmlNode node = doc.find(path);
    EXPECT_TRUE(doc.deleteElement(deletePath));
    return node;
}

const NodeCase kNodeCases[] = {
    {"root by position", [](XmlDocument& d) { return d.find("@1"); }, "r", 3, "root"},
    {"root by name", [](XmlDocument& d) { return d.find("root/"); }, "r", 3, "root"},
    {"child of a found node", [](XmlDocument& d) { return d.child(d.find("@1"), 2); }, "2", 2, "b"},
    {"two steps of child", [](XmlDocument& d) { return d.child(d.child(d.find("@1"), 2), 2); },
     "3b", 0, "c"},
    {"GBK name", [](XmlDocument& d) { return d.find("@1/\xB0\x40"); }, "4", 1, "\xB0\x40"},
    {"last child", [](XmlDocument& d) { return d.child(d.find("@1"), 3); }, "4", 1, "\xB0\x40"},
    {"path past the last child", [](XmlDocument& d) { return d.find("@1/@4"); }, nullptr, 0, ""},
    {"empty path", [](XmlDocument& d) { return d.find(""); }, nullptr, 0, ""},
    {"position past the last child", [](XmlDocument& d) { return d.child(d.find("@1"), 4); },
     nullptr, 0, ""},
    {"position 0", [](XmlDocument& d) { return d.child(d.find("@1"), 0); }, nullptr, 0, ""},
    {"child of a leaf", [](XmlDocument& d) { return d.child(d.find("@1/@1"), 1); }, nullptr, 0, ""},
    {"child of null", [](XmlDocument& d) { return d.child(XmlNode(), 1); }, nullptr, 0, ""},
    {"null", [](XmlDocument&) { return XmlNode(); }, nullptr, 0, ""},
    {"deleted", [](XmlDocument& d) { return deletedNode(d, "@1/@2", "@1/@2"); }, nullptr, 0, "",
     true},
    {"inside a deleted subtree", [](XmlDocument& d) { return deletedNode(d, "@1/@2/@2", "@1/b"); },
     nullptr, 0, "", true},
    {"deleted by marks",
     [](XmlDocument& d) {
         const XmlNode node = d.find("@1/@3/@1");
         EXPECT_EQ(d.deleteMarkedChildren(d.find("@1/@3"), {1}), 1);
         return node;
     },
     nullptr, 0, "", true},
    {"of a closed document",
     [](XmlDocument& d) {
         const XmlNode node = d.find("@1/@2");
         d.close();
         return node;
     },
     nullptr, 0, "", true},
};

INSTANTIATE_TEST_SUITE_P(Tree, NodeCalls, ::testing::ValuesIn(kNodeCases));

TEST(NodeCalls, SiblingsOfADeletedElementStayReachable) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(kTree));
    const XmlNode root = doc.find("@1");
    const XmlNode last = doc.child(root, 3);
    ASSERT_TRUE(doc.deleteElement("@1/@1"));
    EXPECT_EQ(doc.childCount(root), 2);
    EXPECT_EQ(doc.child(root, 2), last);
    EXPECT_EQ(idOf(doc, doc.child(doc.child(root, 1), 2)), "3b");
}

TEST(InsertChild, ReturnsTheNewElementThatLaterCallsReach) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(kTree));
    const XmlNode root = doc.find("@1");
    const XmlNode added = doc.insertChild(root, "stk", "t & <u>");
    ASSERT_TRUE(added);
    EXPECT_EQ(doc.childCount(root), 4);
    EXPECT_EQ(doc.child(root, 4), added);
    EXPECT_EQ(doc.find("@1/@4"), added);
    EXPECT_EQ(doc.find("@1/stk"), added);
    EXPECT_EQ(doc.elementName(added), "stk");
    EXPECT_EQ(doc.childCount(added), 0);
    EXPECT_TRUE(doc.setAttribute(added, "code", "600000"));
    EXPECT_FALSE(doc.setAttribute(added, "code", "again"));
    const XmlNode inner = doc.insertChild(added, "\xD7\xB4\xCC\xAC", "");
    ASSERT_TRUE(inner);
    EXPECT_EQ(doc.child(added, 1), inner);
    EXPECT_EQ(doc.find("@1/@4/@1"), inner);
    for (const char* bad : {"", "a b", "a>", "\xB0"}) EXPECT_FALSE(doc.insertChild(root, bad, ""));
    EXPECT_EQ(doc.childCount(root), 4);

    XmlDocument again;
    ASSERT_TRUE(again.openBytes(serialised(doc)));
    std::string value;
    EXPECT_TRUE(again.getAttribute("@1/@4", "code", value));
    EXPECT_EQ(value, "600000");
    EXPECT_EQ(again.elementNameAt("@1/@4/@1"), "\xD7\xB4\xCC\xAC");
    EXPECT_EQ(again.elementNameAt("@1/@4"), "stk");
}

// Handles taken before a run of edits name the same elements after it,
// whatever the edits did to their siblings and to other elements' children.
TEST(Handles, StayValidAcrossInsertsAndDeletes) {
    std::string input = "<root>";
    for (int k = 1; k <= 40; ++k) input += "<m id=\"" + std::to_string(k) + "\"><x/></m>";
    input += "</root>";
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(input));
    const XmlNode root = doc.find("@1");
    std::vector<XmlNode> handles;
    std::vector<std::string> order;  // the ids of the root's children, as they should be
    for (int k = 1; k <= 40; ++k) {
        handles.push_back(doc.child(root, k));
        order.push_back(std::to_string(k));
    }

    // Inserts into the root and into members in turn, so child lists grow in
    // the middle of the child array, not only at its end.
    for (int k = 0; k < 30; ++k) {
        const XmlNode added = doc.insertChild(root, "n", "");
        ASSERT_TRUE(doc.setAttribute(added, "id", "n" + std::to_string(k)));
        handles.push_back(added);
        order.push_back("n" + std::to_string(k));
        ASSERT_TRUE(doc.insertChild(handles[static_cast<std::size_t>(k)], "y", ""));
    }
    ASSERT_TRUE(doc.deleteElement("@1/@5"));
    order.erase(order.begin() + 4);
    std::vector<unsigned char> marks(order.size(), 0);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        marks[i] = i % 3 == 0;
        if (!marks[i]) kept.push_back(order[i]);
    }
    EXPECT_EQ(doc.deleteMarkedChildren(root, marks), static_cast<int>(order.size() - kept.size()));

    for (XmlNode handle : handles) {
        if (doc.elementName(handle).empty()) continue;  // deleted: checked by count below
        const std::string id = idOf(doc, handle);
        EXPECT_NE(std::find(kept.begin(), kept.end(), id), kept.end()) << id;
        const bool grown = id[0] != 'n' && std::stoi(id) <= 30;
        EXPECT_EQ(doc.childCount(handle), id[0] == 'n' ? 0 : grown ? 2 : 1) << id;
    }
    ASSERT_EQ(doc.childCount(root), static_cast<int>(kept.size()));
    XmlDocument again;
    ASSERT_TRUE(again.openBytes(serialised(doc)));
    for (int k = 1; k <= doc.childCount(root); ++k) {
        EXPECT_EQ(idOf(doc, doc.child(root, k)), kept[static_cast<std::size_t>(k - 1)]);
        std::string id;
        EXPECT_TRUE(again.getAttribute("@1/@" + std::to_string(k), "id", id));
        EXPECT_EQ(id, kept[static_cast<std::size_t>(k - 1)]);
    }
}

struct MarksCase {
    const char* what;
    std::vector<unsigned char> marks;
    const char* kept;  // ids of the children kept, in order
};

class DeleteMarked : public ::testing::TestWithParam<MarksCase> {};

TEST_P(DeleteMarked, DeletesExactlyTheMarkedChildren) {
    const MarksCase& c = GetParam();
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(
        "<r><m id=\"1\"/><m id=\"2\"><x/></m><m id=\"3\"/><m id=\"4\"/><m id=\"5\"/></r>"));
    const XmlNode root = doc.find("@1");
    std::vector<XmlNode> before;
    for (int k = 1; k <= 5; ++k) before.push_back(doc.child(root, k));

    std::string kept;
    const int deleted = doc.deleteMarkedChildren(root, c.marks);
    for (int k = 1; k <= doc.childCount(root); ++k) kept += idOf(doc, doc.child(root, k));
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(deleted, 5 - static_cast<int>(kept.size())) << c.what;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool marked = i < c.marks.size() && c.marks[i] != 0;
        EXPECT_EQ(doc.elementName(before[i]).empty(), marked) << c.what << " child " << i + 1;
    }
    std::string saved = kDecl + "\r\n<r";
    if (kept.empty())
        saved += "/>";
    else {
        saved += ">";
        for (char id : kept)
            saved += id == '2' ? "\r\n\t<m id=\"2\">\r\n\t\t<x/>\r\n\t</m>"
                               : std::string("\r\n\t<m id=\"") + id + "\"/>";
        saved += "\r\n</r>";
    }
    EXPECT_EQ(serialised(doc), saved) << c.what;
}

const MarksCase kMarksCases[] = {
    {"no marks", {}, "12345"},
    {"all zero", {0, 0, 0, 0, 0}, "12345"},
    {"first", {1}, "2345"},
    {"last", {0, 0, 0, 0, 1}, "1234"},
    {"every other", {1, 0, 1, 0, 1}, "24"},
    {"all", {1, 1, 1, 1, 1}, ""},
    {"any value but 0 marks", {0, 7, 255, 0, 0}, "145"},
    {"fewer marks than children", {0, 1}, "1345"},
    {"marks past the end ignored", {0, 0, 0, 1, 0, 1, 1, 1}, "1235"},
};

INSTANTIATE_TEST_SUITE_P(Marks, DeleteMarked, ::testing::ValuesIn(kMarksCases));

TEST(DeleteMarked, ReleasesADeepSubtreeWithoutRecursion) {
    constexpr int kDepth = 100000;
    std::string input = "<r><a/><deep>";
    for (int k = 0; k < kDepth; ++k) input += "<e>";
    for (int k = 0; k < kDepth; ++k) input += "</e>";
    input += "</deep><z/></r>";
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(input)) << doc.lastError().reason;
    const XmlNode root = doc.find("@1");
    XmlNode bottom = doc.child(root, 2);
    for (int k = 0; k < kDepth; ++k) bottom = doc.child(bottom, 1);
    ASSERT_EQ(doc.elementName(bottom), "e");

    EXPECT_EQ(doc.deleteMarkedChildren(root, {0, 1}), 1);
    EXPECT_EQ(doc.elementName(bottom), "");
    EXPECT_EQ(doc.childCount(root), 2);
    EXPECT_EQ(serialised(doc), kDecl + "\r\n<r>\r\n\t<a/>\r\n\t<z/>\r\n</r>");
}

// The form a copied attribute takes in the saved file, for each source form.
struct CopyCase {
    const char* what;
    std::string sourceAttribute;  // as written in the source file
    std::string copied;           // the value as the copy saves it
};

class CopyAttribute : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyAttribute, KeepsUndecodedReferencesAndRecodesTheRest) {
    const CopyCase& c = GetParam();
    XmlDocument source, target, viaSet;
    ASSERT_TRUE(source.openBytes("<s " + c.sourceAttribute + "/>")) << c.what;
    ASSERT_TRUE(target.openBytes("<t/>"));
    ASSERT_TRUE(viaSet.openBytes("<t/>"));
    ASSERT_TRUE(target.copyAttribute(target.find("@1"), source, source.find("@1"), "v"));
    EXPECT_EQ(serialised(target), kDecl + "\r\n<t v=\"" + c.copied + "\"/>") << c.what;

    // Read back, the copy means what the source meant.
    std::string fromSource, fromCopy;
    ASSERT_TRUE(source.getAttribute("@1", "v", fromSource));
    ASSERT_TRUE(target.getAttribute("@1", "v", fromCopy));
    EXPECT_EQ(fromCopy, fromSource) << c.what;
    // Without a reference reading leaves alone, the copy is exactly what
    // setAttribute(getAttribute(...)) holds.
    ASSERT_TRUE(viaSet.setAttribute("@1", "v", fromSource));
    if (c.copied.find("&#") == std::string::npos && c.copied.find("&nbsp;") == std::string::npos &&
        c.copied.find("&\xB0") == std::string::npos) {
        EXPECT_EQ(serialised(target), serialised(viaSet)) << c.what;
    }
}

// The batch call saves what single copies of the same names save: `v`
// among names the source has ("x" in one case) and lacks, before and after.
TEST_P(CopyAttribute, InOneCallAsSingleCopiesDo) {
    const CopyCase& c = GetParam();
    XmlDocument source;
    ASSERT_TRUE(source.openBytes("<s " + c.sourceAttribute + "/>")) << c.what;
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"v"}, {"a", "v", "x"}, {"x", "v"}, {"v", "x", "a"}}) {
        XmlDocument singles, batch;
        ASSERT_TRUE(singles.openBytes("<t/>"));
        ASSERT_TRUE(batch.openBytes("<t/>"));
        for (const std::string& name : names)
            ASSERT_TRUE(singles.copyAttribute(singles.find("@1"), source, source.find("@1"), name));
        ASSERT_TRUE(batch.copyAttributes(batch.find("@1"), source, source.find("@1"), names));
        EXPECT_EQ(serialised(batch), serialised(singles)) << c.what << ", " << names.size();
        EXPECT_NE(serialised(batch).find(" v=\"" + c.copied + "\""), std::string::npos) << c.what;
    }
}

const CopyCase kCopyCases[] = {
    {"plain digits", "v=\"600000\"", "600000"},
    {"empty", "v=\"\"", ""},
    {"decimal reference kept", "v=\"&#54;00000\"", "&#54;00000"},
    {"hex reference kept", "v=\"&#x36;00000\"", "&#x36;00000"},
    {"other named reference kept", "v=\"a&nbsp;b\"", "a&nbsp;b"},
    {"GBK-named reference kept", "v=\"&\xB0\x40;\"", "&\xB0\x40;"},
    {"&amp; carried", "v=\"A &amp; B\"", "A &amp; B"},
    {"&lt; and &gt; carried", "v=\"&lt;x&gt;\"", "&lt;x&gt;"},
    {"&quot; carried", "v=\"say &quot;hi&quot;\"", "say &quot;hi&quot;"},
    {"&quote; written as &quot;", "v=\"&quote;q&quote;\"", "&quot;q&quot;"},
    {"&apos; carried", "v=\"it&apos;s\"", "it&apos;s"},
    {"raw ' in a double-quoted value", "v=\"it's\"", "it&apos;s"},
    {"raw > in a single-quoted value", "v='a>b'", "a&gt;b"},
    {"raw \" in a single-quoted value", "v='say \"hi\"'", "say &quot;hi&quot;"},
    {"bare & repaired", "v=\"A & B\"", "A &amp; B"},
    {"&amp; before a reference's text", "v=\"&amp;#54;\"", "&amp;#54;"},
    {"kept among decoded", "v='&#54;&amp;&nbsp;>&quote;'", "&#54;&amp;&nbsp;&gt;&quot;"},
    {"GBK trails that read as markup", "v=\"\xB0\x40\xB0\x5C&#65;\xB0\x5D\"",
     "\xB0\x40\xB0\x5C&#65;\xB0\x5D"},
    {"held one by one after an odd attribute", "x = '1' v=\"&#54;&lt;\"", "&#54;&lt;"},
};

INSTANTIATE_TEST_SUITE_P(Values, CopyAttribute, ::testing::ValuesIn(kCopyCases));

TEST(CopyAttribute, MissingSourceGivesAnEmptyAttributeAndTargetsAreChecked) {
    XmlDocument source, target;
    ASSERT_TRUE(source.openBytes("<s code=\"1\"><m/></s>"));
    ASSERT_TRUE(target.openBytes("<t code=\"old\"><m/></t>"));
    const XmlNode to = target.find("@1/@1");
    EXPECT_TRUE(target.copyAttribute(to, source, source.find("@1"), "name"));   // none there
    EXPECT_TRUE(target.copyAttribute(to, source, XmlNode(), "code"));           // no source node
    EXPECT_FALSE(target.copyAttribute(to, source, source.find("@1"), "code"));  // `to` has it
    EXPECT_FALSE(target.copyAttribute(target.find("@1"), source, source.find("@1"), "code"));
    EXPECT_FALSE(target.copyAttribute(XmlNode(), source, source.find("@1"), "code"));
    EXPECT_FALSE(target.copyAttribute(to, source, source.find("@1"), "bad name"));
    EXPECT_EQ(serialised(target),
              kDecl + "\r\n<t code=\"old\">\r\n\t<m name=\"\" code=\"\"/>\r\n</t>");
}

// Copies of a member's attributes in one call: list order whatever the
// source's order, a missing attribute set empty, attributes held one by one
// in the source, targets that have attributes or text already or are not
// the last thing added.
TEST(CopyAttributes, SaveWhatSingleCopiesSave) {
    XmlDocument source;
    ASSERT_TRUE(
        source.openBytes("<s><m code=\"600000\" setcode=\"1\" name=\"&#20013;&amp;\xB0\x40\"/>"
                         "<m code = '000001' setcode=\"0\"/><m/></s>"));
    const std::vector<std::string> names{"setcode", "code", "name", "now"};
    struct Target {
        const char* what;
        std::function<XmlNode(XmlDocument&)> make;
    };
    const Target targets[] = {
        {"new element", [](XmlDocument& d) { return d.insertChild(d.find("@1"), "stk", ""); }},
        {"new element with text",
         [](XmlDocument& d) { return d.insertChild(d.find("@1"), "stk", "t"); }},
        {"element from the file", [](XmlDocument& d) { return d.find("@1/@1"); }},
        {"with an attribute set",
         [](XmlDocument& d) {
             const XmlNode node = d.insertChild(d.find("@1"), "stk", "");
             d.setAttribute(node, "k", "v");
             return node;
         }},
        {"not the last element added",
         [](XmlDocument& d) {
             const XmlNode node = d.insertChild(d.find("@1"), "stk", "");
             d.insertChild(d.find("@1"), "other", "");
             return node;
         }},
    };
    for (const Target& t : targets) {
        for (int member = 1; member <= 4; ++member) {  // 4: no such member, a null source
            XmlDocument singles, batch;
            ASSERT_TRUE(singles.openBytes("<t><old a=\"1\"/></t>"));
            ASSERT_TRUE(batch.openBytes("<t><old a=\"1\"/></t>"));
            const XmlNode from = source.child(source.find("@1"), member);
            const XmlNode one = t.make(singles);
            for (const std::string& name : names)
                ASSERT_TRUE(singles.copyAttribute(one, source, from, name)) << t.what;
            const XmlNode many = t.make(batch);
            ASSERT_TRUE(batch.copyAttributes(many, source, from, names)) << t.what;
            EXPECT_EQ(serialised(batch), serialised(singles)) << t.what << ", member " << member;
            // The copies take further edits as any attributes do, on both sides alike.
            EXPECT_FALSE(batch.setAttribute(many, "code", "x")) << t.what;
            EXPECT_TRUE(batch.setAttribute(many, "after", "x")) << t.what;
            EXPECT_TRUE(singles.setAttribute(one, "after", "x")) << t.what;
            EXPECT_EQ(serialised(batch), serialised(singles)) << t.what << ", member " << member;
            std::string a, b;
            for (const std::string& name : names) {
                EXPECT_TRUE(batch.getAttribute(many, name, a)) << t.what << " " << name;
                EXPECT_TRUE(singles.getAttribute(one, name, b)) << t.what << " " << name;
                EXPECT_EQ(a, b) << t.what << " " << name;
            }
        }
    }
}

// With CopyAfter the attributes of the source element that are not named
// follow the named ones in the element's order, each as a single copy gives
// it: those in its saved run, then those held one by one.
TEST(CopyAttributes, OtherAttributesFollowAsSingleCopiesGiveThem) {
    const char* const file =
        "<s><m x=\"&#49;\" code=\"6\" y=\"&nbsp;\" z = '3' w=\"a>b\" setcode=\"1\"/><m/></s>";
    XmlDocument source;
    ASSERT_TRUE(source.openBytes(file));
    const std::vector<std::string> names{"setcode", "code", "now"};
    for (int member = 1; member <= 3; ++member) {  // 3: no such member
        const XmlNode from = source.child(source.find("@1"), member);
        const std::vector<std::string> expectedNames =
            member == 1 ? std::vector<std::string>{"setcode", "code", "now", "x", "y", "z", "w"}
                        : names;
        XmlDocument singles, batch;
        ASSERT_TRUE(singles.openBytes("<t/>"));
        ASSERT_TRUE(batch.openBytes("<t/>"));
        const XmlNode one = singles.insertChild(singles.find("@1"), "stk", "");
        for (const std::string& name : expectedNames)
            ASSERT_TRUE(singles.copyAttribute(one, source, from, name));
        const XmlNode many = batch.insertChild(batch.find("@1"), "stk", "");
        ASSERT_TRUE(batch.copyAttributes(many, source, from, names, OtherAttributes::CopyAfter));
        EXPECT_EQ(serialised(batch), serialised(singles)) << "member " << member;
    }
    // Within one document, whose bytes grow with the copy.
    XmlDocument self;
    ASSERT_TRUE(self.openBytes(file));
    const XmlNode to = self.insertChild(self.find("@1"), "stk", "");
    ASSERT_TRUE(
        self.copyAttributes(to, self, self.find("@1/@1"), names, OtherAttributes::CopyAfter));
    EXPECT_NE(serialised(self).find("<stk setcode=\"1\" code=\"6\" now=\"\" x=\"&#49;\" "
                                    "y=\"&nbsp;\" z=\"3\" w=\"a&gt;b\"/>"),
              std::string::npos)
        << serialised(self);
    // An element that has one of the other names already takes none of them.
    XmlDocument target;
    ASSERT_TRUE(target.openBytes("<t><m z=\"old\"/></t>"));
    const std::string before = serialised(target);
    EXPECT_FALSE(target.copyAttributes(target.find("@1/@1"), source, source.find("@1/@1"), names,
                                       OtherAttributes::CopyAfter));
    EXPECT_EQ(serialised(target), before);
}

// The one-pass reads of several attributes read what getAttribute reads,
// in any order asked, for values held as they are, written as references,
// held one by one, missing, and for a null element.
TEST(GetAttributes, ReadWhatGetAttributeReads) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<s><m a=\"1\" b=\"x&amp;y&#49;\" c='q\"' d=\"\xB0\x40\"/><m/></s>"));
    const std::vector<std::vector<std::string>> askings = {
        {"a", "b", "c", "d"}, {"d", "c", "b", "a"}, {"b", "none", "a"}, {}};
    for (const XmlNode node : {doc.find("@1/@1"), doc.find("@1/@2"), XmlNode()}) {
        for (const std::vector<std::string>& names : askings) {
            std::vector<std::string> values, decoded;
            std::vector<unsigned char> found, viewFound;
            std::vector<std::string_view> views;
            doc.getAttributes(node, names, values, found);
            doc.getAttributeViews(node, names, views, decoded, viewFound);
            ASSERT_EQ(values.size(), names.size());
            ASSERT_EQ(views.size(), names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                std::string single;
                const bool has = doc.getAttribute(node, names[i], single);
                EXPECT_EQ(found[i] != 0, has) << names[i];
                EXPECT_EQ(viewFound[i] != 0, has) << names[i];
                EXPECT_EQ(values[i], has ? single : "") << names[i];
                EXPECT_EQ(views[i], has ? single : "") << names[i];
            }
        }
    }
}

// The one-pass read answers only for an element that has exactly the names
// asked, in their order, without references, and then reads what
// getAttributeViews reads; any other element is left to that.
// The one-pass reads answer only where the saved run holds the names first,
// in order and plain: the exact read when it holds nothing else, the leading
// read whatever follows. Where they answer, they read what getAttributeViews
// reads.
TEST(GetAttributes, OnePassReadsAnswerOnlyWhenTheRunStartsWithTheNames) {
    struct Case {
        const char* element;
        bool exact;
        bool leading;
    };
    const std::vector<std::string> names = {"setcode", "code"};
    const Case cases[] = {
        {"<m setcode=\"1\" code=\"600000\"/>", true, true},
        {"<m setcode='1'\n   code = \"600000\" />", false, false},  // not as saved: held one by one
        {"<m setcode=\"\" code=\"a>b \xB0\x40\"/>", true, true},
        {"<m code=\"600000\" setcode=\"1\"/>", false, false},
        {"<m setcode=\"1\"/>", false, false},
        {"<m setcode=\"1\" code=\"6\" now=\"2\"/>", false, true},
        {"<m setcode=\"1\" code=\"6\" now='2'/>", false, true},  // the last held one by one
        {"<m now=\"2\" setcode=\"1\" code=\"6\"/>", false, false},
        {"<m setcodex=\"1\" code=\"6\"/>", false, false},
        {"<m setcode=\"1\" code=\"6&amp;7\"/>", false, false},
        {"<m setcode=\"1\" code='6\"7'/>", false, false},
        {"<m/>", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        XmlDocument doc;
        ASSERT_TRUE(doc.openBytes(std::string("<s>") + c.element + "</s>"));
        const XmlNode node = doc.find("@1/@1");
        std::vector<std::string_view> views;
        std::vector<std::string> decoded;
        std::vector<unsigned char> found;
        doc.getAttributeViews(node, names, views, decoded, found);
        std::vector<std::string_view> exact, leading;
        ASSERT_EQ(doc.getExactAttributeViews(node, names, exact), c.exact);
        if (c.exact) {
            EXPECT_EQ(exact, views);
        }
        ASSERT_EQ(doc.getLeadingAttributeViews(node, names, leading), c.leading);
        if (c.leading) {
            EXPECT_EQ(leading, views);
        }
    }
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<s><m/></s>"));
    std::vector<std::string_view> none;
    EXPECT_TRUE(doc.getExactAttributeViews(doc.find("@1/@1"), {}, none));
    EXPECT_FALSE(doc.getExactAttributeViews(XmlNode(), {}, none));
    EXPECT_TRUE(doc.getLeadingAttributeViews(doc.find("@1/@1"), {}, none));
    EXPECT_FALSE(doc.getLeadingAttributeViews(XmlNode(), {}, none));
}

// A name the reader took as it stands (a lead byte the next byte cannot
// follow) is no name a caller could give, but it reads back the same: the
// other attributes after take it along instead of refusing the element.
TEST(CopyAttributes, OtherNamesGoAsTheSourceWasRead) {
    const char file[] = "<s><m code=\"6\" n\xFE\xFF=\"1\"/></s>";
    XmlDocument source, target;
    ASSERT_TRUE(source.openBytes(file));
    ASSERT_TRUE(target.openBytes("<t/>"));
    const XmlNode to = target.insertChild(target.find("@1"), "stk", "");
    ASSERT_TRUE(target.copyAttributes(to, source, source.find("@1/@1"), {"code"},
                                      OtherAttributes::CopyAfter));
    EXPECT_NE(serialised(target).find("<stk code=\"6\" n\xFE\xFF=\"1\"/>"), std::string::npos)
        << serialised(target);
    XmlDocument again;
    EXPECT_TRUE(again.openBytes(serialised(target)));
    EXPECT_FALSE(target.copyAttributes(to, source, source.find("@1/@1"), {"n\xFE\xFF"}))
        << "a name given by the caller is still held to the rule";
}

TEST(CopyAttributes, FailWithNothingChanged) {
    XmlDocument source, target;
    ASSERT_TRUE(source.openBytes("<s code=\"1\" v=\"2\"/>"));
    ASSERT_TRUE(target.openBytes("<t code=\"old\"><m/></t>"));
    const XmlNode from = source.find("@1");
    const XmlNode to = target.find("@1/@1");
    const std::string before = serialised(target);
    EXPECT_FALSE(target.copyAttributes(to, source, from, {"v", "code", "v"}));  // twice
    EXPECT_FALSE(target.copyAttributes(to, source, from, {"v", "bad name"}));
    EXPECT_FALSE(target.copyAttributes(to, source, from, {"v", ""}));
    EXPECT_FALSE(target.copyAttributes(to, source, from, {"v", "\xB0"}));  // a lead byte alone
    EXPECT_FALSE(target.copyAttributes(target.find("@1"), source, from, {"v", "code"}));  // has it
    EXPECT_FALSE(target.copyAttributes(XmlNode(), source, from, {"v"}));
    const XmlNode gone = target.insertChild(target.find("@1"), "g", "");
    ASSERT_TRUE(target.deleteElement("@1/@2"));
    EXPECT_FALSE(target.copyAttributes(gone, source, from, {"v"}));
    EXPECT_EQ(serialised(target), before);
    // No names: nothing to copy, and nothing changes.
    EXPECT_TRUE(target.copyAttributes(to, source, from, {}));
    EXPECT_EQ(serialised(target), before);
    // A closed source is a source without the attributes.
    source.close();
    EXPECT_TRUE(target.copyAttributes(to, source, from, {"v"}));
    EXPECT_EQ(serialised(target), kDecl + "\r\n<t code=\"old\">\r\n\t<m v=\"\"/>\r\n</t>");
}

TEST(CopyAttribute, WithinOneDocumentAndOntoManyElements) {
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<r a=\"&#49;x\"><m/><m/></r>"));
    const XmlNode root = doc.find("@1");
    // From an element onto itself: the source bytes live in the document that grows.
    ASSERT_TRUE(doc.copyAttribute(root, doc, root, "a") == false);
    for (int k = 1; k <= 2; ++k) {
        const XmlNode m = doc.child(root, k);
        ASSERT_TRUE(doc.copyAttribute(m, doc, root, "a"));
        ASSERT_TRUE(doc.setAttribute(m, "b", std::string(2000, 'v')));
        ASSERT_TRUE(doc.copyAttribute(root, doc, m, "b") == (k == 1));
    }
    EXPECT_EQ(serialised(doc), kDecl + "\r\n<r a=\"&#49;x\" b=\"" + std::string(2000, 'v') +
                                   "\">\r\n\t<m a=\"&#49;x\" b=\"" + std::string(2000, 'v') +
                                   "\"/>\r\n\t<m a=\"&#49;x\" b=\"" + std::string(2000, 'v') +
                                   "\"/>\r\n</r>");
}

// Copies in one call from elements of the same document, whose attributes
// were themselves copied or set (held behind the file's bytes, which move as
// the document grows), onto many new elements.
TEST(CopyAttributes, WithinOneDocumentAsSingleCopies) {
    const std::vector<std::string> names{"a", "b", "c"};
    XmlDocument singles, batch;
    for (XmlDocument* doc : {&singles, &batch}) {
        ASSERT_TRUE(doc->openBytes("<r a=\"&#49;x\" c='q\"'><m/></r>"));
        const XmlNode root = doc->find("@1");
        const XmlNode m = doc->child(root, 1);
        auto copy = [&](XmlNode to, XmlNode from) {
            if (doc == &batch) return doc->copyAttributes(to, *doc, from, names);
            for (const std::string& name : names) {
                if (!doc->copyAttribute(to, *doc, from, name)) return false;
            }
            return true;
        };
        ASSERT_TRUE(copy(m, root));
        ASSERT_TRUE(doc->setAttribute(m, "long", std::string(2000, 'v')));
        XmlNode from = m;
        for (int k = 0; k < 40; ++k) {
            const XmlNode to = doc->insertChild(root, "n", "");
            ASSERT_TRUE(copy(to, from));
            from = to;
        }
        EXPECT_FALSE(copy(root, m));  // the root has "a" already
    }
    EXPECT_EQ(serialised(batch), serialised(singles));
}

TEST(FileStamp, ValidAfterOpenOnly) {
    testing::TempDir dir;
    const std::string bytes = "<r><m/></r>";
    const auto file = dir.write("p.xml", bytes);
    XmlDocument doc;
    EXPECT_FALSE(doc.fileStamp().valid);
    ASSERT_TRUE(doc.open(file));
    const FileStamp stamp = doc.fileStamp();
    EXPECT_TRUE(stamp.valid);
    EXPECT_EQ(stamp.size, bytes.size());
    XmlDocument same;
    ASSERT_TRUE(same.open(file));
    EXPECT_EQ(same.fileStamp(), stamp);

    ASSERT_TRUE(doc.openBytes(bytes));
    EXPECT_FALSE(doc.fileStamp().valid);
    ASSERT_TRUE(doc.open(file));
    EXPECT_FALSE(doc.open(dir.file("missing.xml")));
    EXPECT_FALSE(doc.fileStamp().valid);
    ASSERT_TRUE(doc.open(file));
    EXPECT_TRUE(doc.close());
    EXPECT_FALSE(doc.fileStamp().valid);
}

}  // namespace
}  // namespace cobranth
