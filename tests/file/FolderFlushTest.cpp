// The folder's fsync after the rename, made to fail: the save is done and
// the new bytes are in place, and the caller hears that they may not survive
// a power cut, unless the file system merely cannot flush a folder.
#include <gtest/gtest.h>

#include <cstring>

#include "file/AtomicFile.h"
#include "file/AtomicTestSupport.h"
#include "file/FailingFolderFlush.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

TEST(FolderFlush, AFailureIsAWarningOnASaveThatSucceeded) {
    const struct {
        const char* what;
        int error;  // what the folder's fsync fails with; 0: it does not
        bool warned;
    } cases[] = {
        {"flushed", 0, false},
        {"an I/O error", EIO, true},
        {"no space for the folder's update", ENOSPC, true},
        {"a file system that cannot flush a folder (EINVAL)", EINVAL, false},
        {"a file system that cannot flush a folder (ENOTSUP)", ENOTSUP, false},
    };
    testing::TempDir dir;
    const auto target = dir.write("pool.xml", "<old/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveWarning warning{true, "from before"};
        FileError error;
        testing::failingFolderFlush = c.error;
        const bool saved = writeFileAtomically(target, c.what, &error, nullptr, &warning);
        testing::failingFolderFlush = 0;
        ASSERT_TRUE(saved) << error.reason;
        EXPECT_EQ(testing::readBytes(target), c.what);
        EXPECT_EQ(warning.folderNotFlushed, c.warned);
        EXPECT_EQ(warning.systemText, c.warned ? std::strerror(c.error) : "");
        EXPECT_EQ(testing::leftovers(dir.path()), std::vector<std::string>{});
    }
}

TEST(FolderFlush, AFailedSaveLeavesTheWarningAlone) {
    testing::TempDir dir;
    SaveWarning warning{true, "from before"};
    testing::failingFolderFlush = EIO;
    EXPECT_FALSE(writeFileAtomically(dir.file("none/pool.xml"), "x", nullptr, nullptr, &warning));
    testing::failingFolderFlush = 0;
    EXPECT_TRUE(warning.folderNotFlushed);
    EXPECT_EQ(warning.systemText, "from before");
}

}  // namespace
}  // namespace cobranth
