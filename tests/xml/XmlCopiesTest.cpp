// Copies taken from one document and put into another later: the elements
// they give are those insertChild and copyAttributes give, byte for byte,
// whatever the source element holds and whatever the target holds already.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/XmlCopies.h"
#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

namespace cobranth {
namespace {

using testing::serialised;

// Source elements of every form a copy meets: the names in list order and
// plain (taken as the run stands), in another order, with values written as
// references or holding '>', single-quoted (held one by one), with names
// missing, with other attributes, with none.
const char kSource[] =
    "<s>"
    "<m setcode=\"1\" code=\"600000\" now=\"9\"/>"
    "<m setcode=\"1\" code=\"600001\" now=\"9\" extra=\"e\" more=\"m\"/>"
    "<m code=\"600002\" setcode=\"0\" now=\"1\"/>"
    "<m setcode=\"1\" code=\"A&amp;B\" now=\"&#20013;\"/>"
    "<m setcode=\"1\" code=\"a>b\" now=\"1\"/>"
    "<m setcode='1' code=\"600003\" now='it\"s'/>"
    "<m setcode=\"0\"/>"
    "<m x=\"&#49;\" setcode=\"1\" code=\"6\" now=\"2\" y = '3'/>"
    "<m/>"
    "<m setcode=\"1\" code=\"600004\">text<c/></m>"
    "</s>";

// What insertChild and copyAttributes make of the same copies.
std::string expectedAfterCopies(const std::string& targetFile, const XmlDocument& source,
                                const std::vector<XmlNode>& from,
                                const std::vector<std::string>& names, OtherAttributes others,
                                const std::vector<unsigned char>& leaveOut) {
    // Builds the expected side one element at a time with insertChild and copyAttributes, so
    // insertCopies is checked against those two calls, not against hand-written output.
    XmlDocument expected;
    EXPECT_TRUE(expected.openBytes(targetFile));
    for (std::size_t i = 0; i < from.size(); ++i) {
        // Entry i of leaveOut decides about from[i]. An index past its end counts as not marked,
        // so an empty vector copies everything.
        if (i < leaveOut.size() && leaveOut[i] != 0) continue;
        const XmlNode to = expected.insertChild(expected.find("@1"), "stk", "");
        EXPECT_TRUE(expected.copyAttributes(to, source, from[i], names, others));
    }
    return serialised(expected);
}

// Runs each mix of other-attributes mode, target and leave-out list through insertCopies, then
// compares the serialised result with the one expectedAfterCopies builds from the same handles.
TEST(XmlCopies, GiveWhatInsertChildAndCopyAttributesGive) {
    XmlDocument source;
    ASSERT_TRUE(source.openBytes(kSource));
    std::vector<XmlNode> from;
    // Children are numbered from 1. The source root has ten, so with the null element added below,
    // from holds eleven entries.
    for (int i = 1; i <= source.childCount(source.find("@1")); ++i)
        from.push_back(source.child(source.find("@1"), i));
    from.push_back(XmlNode());  // a null element: its attributes empty
    const std::vector<std::string> names{"setcode", "code", "now"};

    // A target with bytes of its own behind the file's (a repaired value),
    // which the copies' bytes then go behind.
    const char* const targets[] = {"<t><o a=\"1\"/></t>", "<t><o a='x\"y'/></t>", "<t/>"};
    // Nothing left out; every other copy left out, starting with the first, so that five of eleven
    // remain; and just the last, which is the null element.
    const std::vector<std::vector<unsigned char>> leaveOuts = {
        {}, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    // For the second source element, CopyAfter puts extra and more behind the three listed names,
    // while Leave gives the three listed names alone.
    for (const OtherAttributes others : {OtherAttributes::CopyAfter, OtherAttributes::Leave}) {
        for (const char* target : targets) {
            for (const auto& leaveOut : leaveOuts) {
                SCOPED_TRACE(std::string(target) + (others == OtherAttributes::CopyAfter
                                                        ? ", others after"
                                                        : ", others left"));
                // A fresh set for each round, because a successful insertCopies empties it.
                XmlCopies copies("stk", names, others);
                ASSERT_TRUE(copies.valid());
                copies.reserveFor(source, source.find("@1"), 1);
                for (XmlNode node : from) ASSERT_TRUE(copies.add(source, node));
                // The null element counts as a copy, and so do those to be left out: the marks are
                // first given at the insert.
                EXPECT_EQ(copies.size(), from.size());
                XmlDocument actual;
                ASSERT_TRUE(actual.openBytes(target));
                ASSERT_TRUE(actual.insertCopies(actual.find("@1"), copies, leaveOut));
                // The set ends up empty even when leaveOut kept some of its copies out of the
                // document.
                EXPECT_EQ(copies.size(), 0u);
                EXPECT_EQ(serialised(actual),
                          expectedAfterCopies(target, source, from, names, others, leaveOut));
                // The copies take further edits as any elements do.
                const XmlNode last = actual.child(actual.find("@1"), actual.childCount("@1"));
                // A copy has every listed name, even one made from the null element, so code is
                // already there and the call returns false. The name after is new to it and
                // returns true.
                EXPECT_FALSE(actual.setAttribute(last, "code", "x"));
                EXPECT_TRUE(actual.setAttribute(last, "after", "x"));
                EXPECT_TRUE(actual.insertChild(last, "kid", "t"));
                std::string code;
                // Child 2 is a copy for each target: the first one where the target has an o
                // element, the second one in the empty target. It must still be readable after the
                // edits to the last copy.
                EXPECT_TRUE(actual.getAttribute(actual.child(actual.find("@1"), 2), "code", code));
            }
        }
    }
}

// Source and target are the same document here. The adds all come before the insert, so the child
// count stays at ten while the loop runs and no copy becomes a source itself.
TEST(XmlCopies, OfADocumentIntoItself) {
    XmlDocument self;
    ASSERT_TRUE(self.openBytes(kSource));
    const std::vector<std::string> names{"setcode", "code", "now"};
    XmlCopies copies("stk", names, OtherAttributes::CopyAfter);
    std::vector<XmlNode> from;
    for (int i = 1; i <= self.childCount("@1"); ++i) {
        from.push_back(self.child(self.find("@1"), i));
        ASSERT_TRUE(copies.add(self, from.back()));
    }
    // A second parse of the same bytes serves as the unchanged source. The handles in from were
    // taken from self, so using them with original relies on equal input giving equal handles.
    XmlDocument original;
    ASSERT_TRUE(original.openBytes(kSource));
    const std::string expected =
        expectedAfterCopies(kSource, original, from, names, OtherAttributes::CopyAfter, {});
    // With no leave-out list each copy goes in, matching the empty list passed to
    // expectedAfterCopies.
    ASSERT_TRUE(self.insertCopies(self.find("@1"), copies));
    EXPECT_EQ(serialised(self), expected);
}

// replaceChildren leaves what deleting the children and inserting the
// copies leaves; a replaced child's handle names the copy in its place, the
// elements inside it and the children deleted are gone.
TEST(XmlCopies, ReplaceChildrenInTheirPlaces) {
    // Each v equals its element's position, so the value read back later tells which copy landed
    // where.
    XmlDocument source;
    ASSERT_TRUE(source.openBytes("<s><m v=\"1\"/><m v=\"2\"/><m v=\"3\"/></s>"));
    const char target[] = "<t><keep/><a k=\"x\"><inner id=\"i\"/></a><b/><c/><d/></t>";
    struct {
        int first;
        int copies;
        // Old children from first to the end, whether a copy takes their place or they are
        // deleted. With five children, first 4 gives 2, and the third copy is added behind them;
        // first 6 or 7 gives 0, and the copies are just appended.
        int replaced;
    } const cases[] = {{2, 3, 4}, {2, 0, 4}, {1, 3, 5}, {4, 3, 2}, {6, 3, 0}, {7, 2, 0}, {2, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.first) + ", " + std::to_string(c.copies) +
                     " copies");
        // Two sets with the same content, since an insert uses one up: more goes into expected,
        // copies into actual.
        XmlCopies copies("stk", {"v"}, OtherAttributes::Leave), more("stk", {"v"},
                                                                     OtherAttributes::Leave);
        for (int i = 1; i <= c.copies; ++i) {
            ASSERT_TRUE(copies.add(source, source.child(source.find("@1"), i)));
            ASSERT_TRUE(more.add(source, source.child(source.find("@1"), i)));
        }
        XmlDocument expected, actual;
        ASSERT_TRUE(expected.openBytes(target));
        ASSERT_TRUE(actual.openBytes(target));
        const XmlNode root = actual.find("@1");
        const int before = actual.childCount(root);
        std::vector<XmlNode> old;
        // Handles are taken before the replacement, to see afterwards what each old one names.
        for (int i = 1; i <= before; ++i) old.push_back(actual.child(root, i));
        const XmlNode inner = actual.find("@1/@2/@1");

        std::vector<unsigned char> marks(static_cast<std::size_t>(before), 0);
        // Marks every child from first on. Once those are deleted, the copies that insertCopies
        // appends stand exactly where replaceChildren must put them.
        for (int i = c.first; i <= before; ++i) marks[static_cast<std::size_t>(i - 1)] = 1;
        expected.deleteMarkedChildren(expected.find("@1"), marks);
        ASSERT_TRUE(expected.insertCopies(expected.find("@1"), more));

        EXPECT_EQ(actual.replaceChildren(root, c.first, copies), c.replaced);
        EXPECT_EQ(serialised(actual), serialised(expected));
        std::string value;
        for (int i = 1; i <= before; ++i) {
            const XmlNode handle = old[static_cast<std::size_t>(i - 1)];
            const int copy = i - c.first + 1;  // the copy that took its place
            if (i < c.first) {
                EXPECT_EQ(actual.child(root, i), handle);
            } else if (copy <= c.copies) {
                EXPECT_EQ(actual.child(root, i), handle) << i;
                EXPECT_TRUE(actual.getAttribute(handle, "v", value)) << i;
                EXPECT_EQ(value, std::to_string(copy)) << i;
                // The old attribute k belonged to the second child; its handle now names a copy,
                // which has only v.
                EXPECT_FALSE(actual.getAttribute(handle, "k", value)) << i;
            } else {
                // Reached when there are fewer copies than old children: with first 2 and two
                // copies, children 4 and 5 are deleted and their handles refuse edits.
                EXPECT_FALSE(actual.insertChild(handle, "x", "")) << "deleted child " << i;
            }
        }
        // The inner element sits in the second child, so it goes only when the replacement starts
        // at 2 or before.
        if (c.first <= 2) {
            EXPECT_FALSE(actual.getAttribute(inner, "id", value)) << "inside a replaced child";
        }
    }
    XmlCopies copies("stk", {"v"}, OtherAttributes::Leave);
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(target));
    // -1 marks a refused call, for a null parent or a position below 1; 0 is a valid result
    // meaning that no old child was replaced.
    EXPECT_EQ(doc.replaceChildren(XmlNode(), 1, copies), -1);
    EXPECT_EQ(doc.replaceChildren(doc.find("@1"), 0, copies), -1);
}

TEST(XmlCopies, RefuseWithNothingChanged) {
    XmlDocument source, target;
    ASSERT_TRUE(source.openBytes(kSource));
    ASSERT_TRUE(target.openBytes("<t><o/></t>"));
    const XmlNode member = source.find("@1/@1");
    // A repeated name, a name with a space, an empty name and a lone lead byte of a two-byte GBK
    // character. One bad name makes the whole set invalid, and it then takes no copies.
    for (const std::vector<std::string>& names : std::vector<std::vector<std::string>>{
             {"code", "setcode", "code"}, {"code", "bad name"}, {"code", ""}, {"\xB0"}}) {
        XmlCopies copies("stk", names, OtherAttributes::CopyAfter);
        EXPECT_FALSE(copies.valid());
        EXPECT_FALSE(copies.add(source, member));
        EXPECT_EQ(copies.size(), 0u);
    }
    EXPECT_FALSE(XmlCopies("bad name", {"code"}, OtherAttributes::Leave).valid());

    XmlCopies copies("stk", {"code"}, OtherAttributes::Leave);
    ASSERT_TRUE(copies.add(source, member));
    const std::string before = serialised(target);
    EXPECT_FALSE(target.insertCopies(XmlNode(), copies));
    // Taken while the element still exists, so that after the delete it is a stale handle and not
    // a null one.
    const XmlNode gone = target.find("@1/@1");
    ASSERT_TRUE(target.deleteElement("@1/@1"));
    EXPECT_FALSE(target.insertCopies(gone, copies));
    EXPECT_EQ(copies.size(), 1u) << "a refused insert keeps the copies";
    ASSERT_TRUE(target.insertCopies(target.find("@1"), copies));
    // The source element also has setcode and now; under Leave neither reaches the copy.
    EXPECT_NE(serialised(target).find("<stk code=\"600000\"/>"), std::string::npos)
        << serialised(target) << " (before: " << before << ")";
}

}  // namespace
}  // namespace cobranth
