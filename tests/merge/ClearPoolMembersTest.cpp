// The overwrite clearing on its own, in a document and on a file.
#include <gtest/gtest.h>

#include "merge/clearPoolMembers.h"
#include "support/PoolFiles.h"
#include "support/TestFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

using testing::children;
using testing::poolFile;
using testing::poolPath;
using testing::readBytes;
using testing::TempDir;

constexpr PoolFormat Tdx = PoolFormat::TdxStatePool;
constexpr PoolFormat Dzh = PoolFormat::DzhStatePool;

TEST(ClearPoolMembers, LeavesOnlyTheLeadingElement) {
    struct {
        PoolFormat format;
        const char* pool;
        const char* expected;
    } const cases[] = {
        {Tdx, "L|a|b", "L"},
        {Tdx, "a|b|c", ""},
        {Tdx, "a", ""},
        {Tdx, "L", "L"},
        {Tdx, "Stk title=x|a", "Stk title=x"},
        {Tdx, "a|L|b", ""},
        {Dzh, "x label=1|a|item", ""},
        {Dzh, "a", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        const auto other = children(c.format, "a|b");
        PoolRow target;
        TempDir dir;
        target.filePath = dir.write("t.xml", poolFile(c.format, children(c.format, c.pool), other));
        target.poolPath = poolPath(c.format, 1);
        EXPECT_TRUE(clearPoolMembers(c.format, target));
        EXPECT_EQ(readBytes(target.filePath),
                  poolFile(c.format, children(c.format, c.expected), other));

        XmlDocument document;
        ASSERT_TRUE(document.openBytes(poolFile(c.format, children(c.format, c.pool), other)));
        clearPoolMembers(document, target.poolPath, c.format);
        StringSink sink;
        ASSERT_TRUE(document.serialise(sink));
        EXPECT_EQ(sink.bytes, poolFile(c.format, children(c.format, c.expected), other));
    }
}

TEST(ClearPoolMembers, WritesNothingWithoutChildrenOrXml) {
    TempDir dir;
    // Comments would vanish on any save, so equal bytes mean the file was not written.
    const char* const files[] = {
        "<!-- c --><root><cells><pool type=\"200\"/></cells></root>",
        "<!-- c --><root><cells><pool type=\"200\"><stk label=\"1\"></cells></root>",
    };
    for (const char* bytes : files) {
        PoolRow target;
        target.filePath = dir.write("t.xml", bytes);
        target.poolPath = "@1/@1/@1";
        EXPECT_TRUE(clearPoolMembers(Dzh, target));
        EXPECT_EQ(readBytes(target.filePath), bytes);
    }
    PoolRow stale;
    stale.filePath = dir.write("s.xml", files[0]);
    stale.poolPath = "@1/@1/@4";
    EXPECT_TRUE(clearPoolMembers(Dzh, stale));
    EXPECT_EQ(readBytes(stale.filePath), files[0]);
}

TEST(ClearPoolMembers, MissingFileIsFalse) {
    TempDir dir;
    PoolRow target;
    target.filePath = dir.file("none.xml");
    target.poolPath = poolPath(Tdx, 1);
    EXPECT_FALSE(clearPoolMembers(Tdx, target));
    EXPECT_FALSE(std::filesystem::exists(target.filePath));
    target.filePath.clear();
    EXPECT_FALSE(clearPoolMembers(Tdx, target));
}

}  // namespace
}  // namespace cobranth
