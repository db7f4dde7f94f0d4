// A large file's open pauses while it parses, so a window keeps repainting;
// a pause that throws ends the open with nothing held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

// Whole elements are added until the size reaches `bytes`, so the result runs past it by less than
// one element plus the closing tags.
std::string manyMembers(std::size_t bytes) {
    std::string xml = "<root><cells>";
    while (xml.size() < bytes) xml += "<stk setcode=\"1\" code=\"600000\" indate=\"20240101\"/>";
    return xml + "</cells></root>";
}

TEST(XmlReadPause, ALargeOpenPausesWithTheShareParsed) {
    testing::TempDir dir;
    // 18 << 20 is 18,874,368 bytes, enough for the three or more pauses expected below.
    const auto file = dir.write("big.xml", manyMembers(std::size_t{18} << 20));
    const auto small = dir.write("small.xml", manyMembers(1000));
    XmlDocument document;
    std::vector<double> shares;
    document.pauseWhileReading([&](double share) { shares.push_back(share); });
    ASSERT_TRUE(document.open(file));
    ASSERT_GE(shares.size(), 3u);
    for (std::size_t i = 0; i < shares.size(); ++i) {
        EXPECT_GT(shares[i], 0.0);
        EXPECT_LT(shares[i], 1.0);
        if (i > 0) {
            EXPECT_GT(shares[i], shares[i - 1]);
        }
    }
    // The callback stays set from one open to the next, so the old shares must go before the small
    // file can show that it causes no pause.
    shares.clear();
    ASSERT_TRUE(document.open(small));
    EXPECT_TRUE(shares.empty());

    struct Stop {};
    document.pauseWhileReading([](double) { throw Stop{}; });
    EXPECT_THROW(document.open(file), Stop);
    // The small document was open before this call, so the throw must leave not even that one
    // behind.
    EXPECT_FALSE(document.isOpen());
    document.pauseWhileReading({});
    EXPECT_TRUE(document.open(file));
}

}  // namespace
}  // namespace cobranth
