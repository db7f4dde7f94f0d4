// 100,000 levels: open, walk, save and delete must not use the call stack per
// level. The save leaves out the indent: one tab per level would make the file
// some 10 GB; the save-form tables pin the indented form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestFiles.h"
#include "xml/XmlDocument.h"
#include "xml/XmlTestSupport.h"

namespace cobranth {
namespace {

TEST(DeepNesting, OpensSavesAndDeletes) {
    constexpr int kDepth = 100000;
    std::string input;
    for (int k = 0; k < kDepth; ++k) input += "<e>";
    input += "core";
    for (int k = 0; k < kDepth; ++k) input += "</e>";

    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes(input)) << doc.lastError().reason;
    std::string path = "@1";
    for (int k = 1; k < kDepth; ++k) path += "/@1";
    EXPECT_EQ(doc.childCount(path), 0);
    EXPECT_EQ(doc.childCount(path.substr(0, path.size() - 3)), 1);
    EXPECT_TRUE(doc.setAttribute(path, "deep", "yes"));

    testing::TempDir dir;
    std::filesystem::path file = dir.file("deep.xml");
    SaveOptions flat;
    flat.indent = "";
    ASSERT_TRUE(doc.save(file, flat)) << doc.lastError().reason;
    std::string expected = testing::kDecl;
    for (int k = 1; k < kDepth; ++k) expected += "\r\n<e>";
    expected += "\r\n<e deep=\"yes\">core</e>";
    for (int k = 1; k < kDepth; ++k) expected += "\r\n</e>";
    EXPECT_TRUE(testing::readBytes(file) == expected);

    XmlDocument again;
    ASSERT_TRUE(again.open(file)) << again.lastError().reason;
    std::string value;
    EXPECT_TRUE(again.getAttribute(path + "/", "deep", value));
    // Halfway down first, then the rest of the subtree in one go.
    const std::size_t half = kDepth / 2;
    EXPECT_TRUE(again.deleteElement(path.substr(0, half * 3 - 1)));
    EXPECT_EQ(again.childCount(path.substr(0, (half - 1) * 3 - 1)), 0);
    EXPECT_TRUE(again.deleteElement("@1/@1"));
    EXPECT_EQ(testing::serialised(again), testing::kDecl + "\r\n<e/>");
}

}  // namespace
}  // namespace cobranth
