// A run whose save could not flush the target's folder: done, but the
// message says the change may not be on the disk yet.
#include <cerrno>

#include "../file/FailingFolderFlush.h"
#include "WindowFixture.h"

namespace cobranth::testing {
namespace {

class FolderFlushTest : public WindowTest {
protected:
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {3, 4, 5}));
};

TEST_F(FolderFlushTest, AFailedFolderFlushIsSaidAfterTheRun) {
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(target);
    userSelectsSource(1);
    userSelectsTarget(2);
    failingFolderFlush = EIO;
    handlers.onExecute();
    failingFolderFlush = 0;
    const std::u16string said = c.messageLabel.text();
    EXPECT_EQ(said.rfind(u"执行完成：", 0), 0u) << text::utf16ToUtf8(said);
    EXPECT_NE(said.find(u"（但无法确认已写入磁盘）"), std::u16string::npos)
        << text::utf16ToUtf8(said);

    // A file system that cannot flush a folder at all says nothing of it.
    failingFolderFlush = EINVAL;
    handlers.onExecute();
    failingFolderFlush = 0;
    EXPECT_EQ(c.messageLabel.text().find(u"无法确认"), std::u16string::npos);
}

}  // namespace
}  // namespace cobranth::testing
