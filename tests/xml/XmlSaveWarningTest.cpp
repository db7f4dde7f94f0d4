// A save whose folder would not flush: done, and the document's caller is
// told through SaveOptions::warning, as the file layer told the document.
#include <gtest/gtest.h>

#include "file/FailingFolderFlush.h"
#include "support/TestFiles.h"
#include "xml/XmlDocument.h"

namespace cobranth {
namespace {

TEST(XmlSaveWarning, TheFolderFlushReachesTheCaller) {
    testing::TempDir dir;
    const auto target = dir.write("pool.xml", "<old/>");
    XmlDocument doc;
    ASSERT_TRUE(doc.openBytes("<new/>"));
    for (const int error : {EIO, 0}) {
        SCOPED_TRACE(error);
        SaveWarning warning{error == 0, error == 0 ? "from before" : ""};
        SaveOptions options;
        options.warning = &warning;
        testing::failingFolderFlush = error;
        const bool saved = doc.save(target, options);
        testing::failingFolderFlush = 0;
        ASSERT_TRUE(saved) << doc.lastError().reason;
        EXPECT_EQ(doc.lastError().status, XmlStatus::Ok);
        EXPECT_EQ(warning.folderNotFlushed, error != 0);
        EXPECT_EQ(warning.systemText.empty(), error == 0);
    }
    EXPECT_NE(testing::readBytes(target).find("<new/>"), std::string::npos);
}

}  // namespace
}  // namespace cobranth
