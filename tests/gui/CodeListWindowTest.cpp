// A list of codes in the real window: a 自选股 block dropped on the source
// list, 执行 from it into a pool file, and the target list refusing a .txt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiWindow.h"
#include "text/Utf.h"

namespace cobranth::testing {
namespace {

TEST_F(MainWindowWithFiles, BlockFileDroppedOnTheSourceRunsAsItsPool) {
    // A 通达信 block: 000001 of 深圳, 600000 of 上海, and a bare code that is
    // not imported.
    const auto block = dir.write("自选股.blk", "0000001\r\n1600000\r\n000009\r\n");
    dropFiles(gui[ControlId::SourceList], {block});
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"来源文件OK（代码列表，2 支，跳过 1 行）")
        << text::utf16ToUtf8(gui.text(ControlId::MessageLabel));
    EXPECT_THAT(listLines(gui[ControlId::SourceList]),
                ::testing::ElementsAre(std::u16string(u"代码列表：自选股.blk（2 支）")));
    EXPECT_TRUE(gui.text(ControlId::SourceCountLabel) == u"共有 2 支股票");

    // The target list takes pool files and blocks, no list of text.
    dropFiles(gui[ControlId::TargetList], {dir.write("codes.txt", "1600000\r\n")});
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) == u"目标文件不正确");
    EXPECT_EQ(c.targetList.count(), 0);

    dropFiles(gui[ControlId::TargetList], {target});
    clickListLine(gui[ControlId::SourceList], 0);
    clickListLine(gui[ControlId::TargetList], 0);
    click(gui[ControlId::ExecuteButton]);  // 覆盖
    const std::string saved = readBytes(target);
    EXPECT_NE(saved.find("<stk setcode=\"1\" code=\"600000\" indate=\"\""), std::string::npos);
    EXPECT_NE(saved.find("<stk setcode=\"0\" code=\"000001\" indate=\"\""), std::string::npos);
    EXPECT_EQ(saved.find("000002"), std::string::npos);
    EXPECT_NE(saved.find("300750"), std::string::npos) << "other pools stay";
    EXPECT_TRUE(gui.text(ControlId::TargetCountLabel) == u"共有 2 支股票");
    EXPECT_TRUE(gui.text(ControlId::MessageLabel) ==
                u"执行完成：目标池由 3 支变为 2 支（新增 1，移除 2）")
        << text::utf16ToUtf8(gui.text(ControlId::MessageLabel));
    EXPECT_TRUE(gui.text(ControlId::ExecuteButton) == u"执行");
}

}  // namespace
}  // namespace cobranth::testing
