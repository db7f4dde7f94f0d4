// A save whose folder could not be flushed: the new bytes are in place but
// may not outlive a power cut, so merge says so and exits 3 instead of 0;
// file systems that cannot flush a folder at all stay silent.
#include <gtest/gtest.h>

#include <cerrno>

#include "../file/FailingFolderFlush.h"
#include "RunCli.h"
#include "support/TestFiles.h"

namespace cobranth {
namespace {

using testing::fixturePath;
using testing::readBytes;
using testing::run;
using testing::TempDir;
using testing::u8;

TEST(CliFolderFlush, AFailedFlushIsSavedButNotReportedAsDone) {
    const struct {
        int error;
        int code;
        bool warned;
    } cases[] = {{EIO, cli::kExitSavedUnreported, true},
                 {ENOSPC, cli::kExitSavedUnreported, true},
                 {EINVAL, cli::kExitOk, false},
                 {ENOTSUP, cli::kExitOk, false},
                 {0, cli::kExitOk, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        TempDir dir;
        const std::string original = readBytes(fixturePath("pool/tdx_pools.xml"));
        const auto target = dir.write("t.xml", original);
        testing::failingFolderFlush = c.error;
        const auto r = run({"merge", "--format", "tdx", "--op", "overwrite", u8(target), "2",
                            testing::kTdx, "1"});
        testing::failingFolderFlush = 0;
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "4\n");  // the result still goes out: the file holds it
        EXPECT_NE(readBytes(target), original);
        EXPECT_EQ(r.err.find("saved, but the folder could not be flushed: the change may be "
                             "lost if the power fails") != std::string::npos,
                  c.warned)
            << r.err;
    }
}

}  // namespace
}  // namespace cobranth
