// A list of codes on the source side of the window: the drop and its texts,
// 执行 from it, 刷新, and what the target side and 交换 refuse.
#include <string>

#include "WindowFixture.h"

namespace cobranth::testing {
namespace {

class CodeListTest : public WindowTest {
protected:
    // A target file whose first state pool is a leading element and a, b.
    std::u16string target = poolFile("target.xml", testing::poolFile(kTdx, children(kTdx, "L|a|b")));
    // a's code, a code of 深圳, and a bare code that is not imported.
    std::u16string list = poolFile("自选股.blk", "1600001\r\n0000003\r\n000009\r\n");
    // A list that only the source side takes.
    std::u16string textList = poolFile("codes.txt", "1600001\r\n");

    static constexpr PoolFormat kTdx = PoolFormat::TdxStatePool;

    void operation(int index) { w.fakes.combo(ControlId::OperationCombo).selected = index; }
    std::u16string message() { return c.messageLabel.text(); }
    std::u16string detail() { return w.fakes.label(ControlId::MessageLabel).detail; }
    void executeFromLine0() {
        userSelectsSource(0);
        userSelectsTarget(0);
        handlers.onExecute();
    }
    // The target pool after an overwrite from `list`: the leading element, then
    // the codes' members with their key attributes only.
    static std::string overwritten() {
        return testing::poolFile(
            kTdx, children(kTdx, "L | stk setcode=1 code=600001 indate= intime= inprice= "
                                 "income= now= rise= volume= | stk setcode=0 code=000003 "
                                 "indate= intime= inprice= income= now= rise= volume="));
    }
};

TEST_F(CodeListTest, DropShowsTheListAsOneLineWithItsCount) {
    handlers.onSourceDrop(list);
    EXPECT_EQ(message(), u"来源文件OK（代码列表，2 支，跳过 1 行）");
    EXPECT_EQ(detail(), u"第 3 行：000009：没有写市场");
    EXPECT_EQ(c.sourceFileLabel.text(), list);
    ASSERT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(text::gb18030ToUtf8Lenient(w.fakes.list(ControlId::SourceList).lines[0]),
              "代码列表：自选股.blk（2 支）");
    EXPECT_EQ(catalogues.source.rowCount(), 1u);
    EXPECT_EQ(c.sourceCountLabel.text(), countText(2));
    userSelectsSource(0);
    EXPECT_EQ(c.sourceCountLabel.text(), countText(2));

    // A list of text is no target; the target side is left as it was.
    handlers.onTargetDrop(textList);
    EXPECT_EQ(message(), u"目标文件不正确");
    EXPECT_EQ(c.targetList.count(), 0);
    EXPECT_EQ(c.targetFileLabel.text(), u"目标文件");
}

TEST_F(CodeListTest, ExecuteRunsTheListAsTheSourcePool) {
    handlers.onSourceDrop(list);
    handlers.onTargetDrop(target);
    executeFromLine0();  // 覆盖
    EXPECT_EQ(readBytes(dir.file("target.xml")), overwritten());
    EXPECT_EQ(message(), u"执行完成：目标池由 2 支变为 2 支（新增 1，移除 1）");
    EXPECT_EQ(c.targetCountLabel.text(), countText(2));
    EXPECT_EQ(c.executeButton.text(), u"执行");
    // The run can be taken back like any other.
    handlers.onUndo();
    EXPECT_EQ(readBytes(dir.file("target.xml")), testing::poolFile(kTdx, children(kTdx, "L|a|b")));
}

TEST_F(CodeListTest, ThePreviewRunsTheListAsExecuteWould) {
    handlers.onSourceDrop(list);
    handlers.onTargetDrop(target);
    userSelectsSource(0);
    userSelectsTarget(0);
    handlers.runPreview();
    EXPECT_EQ(handlers.executeTooltip(),
              u"执行后：目标池由 2 支变为 2 支（新增 1，移除 1）\nCtrl+Z 撤销，Ctrl+Y 重做");
    // The list is read as the run reads it: a change to it is seen.
    writeBytes(dir.file("自选股.blk"), "1600001\r\n");
    EXPECT_TRUE(handlers.previewNeeded());
    handlers.runPreview();
    EXPECT_EQ(handlers.executeTooltip(),
              u"执行后：目标池由 2 支变为 1 支（新增 0，移除 1）\nCtrl+Z 撤销，Ctrl+Y 重做");
    EXPECT_EQ(readBytes(dir.file("target.xml")), testing::poolFile(kTdx, children(kTdx, "L|a|b")));
}

TEST_F(CodeListTest, TheListIsReadAgainAtExecuteAndAtRefresh) {
    handlers.onTargetDrop(target);
    handlers.onSourceDrop(list);
    writeBytes(dir.file("自选股.blk"), "1600002\r\n");
    handlers.refreshLists();
    ASSERT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(text::gb18030ToUtf8Lenient(w.fakes.list(ControlId::SourceList).lines[0]),
              "代码列表：自选股.blk（1 支）");
    EXPECT_EQ(c.sourceCountLabel.text(), countText(1));
    // The drop's words no longer hold: 刷新 says what the list holds now.
    EXPECT_EQ(message(), u"来源文件OK（代码列表，1 支，跳过 0 行）");
    EXPECT_EQ(detail(), u"");
    // A list that went is reported, and the side emptied, as a pool file is.
    std::filesystem::rename(dir.file("自选股.blk"), dir.file("saved.blk"));
    handlers.refreshLists();
    EXPECT_EQ(message(), u"来源文件不存在");
    EXPECT_EQ(c.sourceList.count(), 0);
    std::filesystem::rename(dir.file("saved.blk"), dir.file("自选股.blk"));
    handlers.refreshLists();
    EXPECT_EQ(c.sourceList.count(), 1);
    // Changed again after 刷新: 执行 runs what the file holds now.
    writeBytes(dir.file("自选股.blk"), "1600001\r\n");
    operation(2);  // 交集
    executeFromLine0();
    EXPECT_EQ(readBytes(dir.file("target.xml")), testing::poolFile(kTdx, children(kTdx, "a")));
}

// 执行 reads the list again: its line, its count and the skipped lines are
// then those of the list it ran.
TEST_F(CodeListTest, ARunShowsTheListAsItReadIt) {
    handlers.onSourceDrop(list);
    handlers.onTargetDrop(target);
    writeBytes(dir.file("自选股.blk"), "1600001\r\n0000003\r\n0000004\r\nname\r\n");
    operation(1);  // 追加
    executeFromLine0();
    EXPECT_EQ(message(), u"执行完成：目标池由 2 支变为 4 支（新增 2，移除 0）");
    EXPECT_EQ(detail(), u"第 4 行：name：不是代码");
    ASSERT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(text::gb18030ToUtf8Lenient(w.fakes.list(ControlId::SourceList).lines[0]),
              "代码列表：自选股.blk（3 支）");
    EXPECT_EQ(c.sourceList.selectedIndex(), 0);
    EXPECT_EQ(c.sourceCountLabel.text(), countText(3));
}

// Each skipped line with its reason, one a line; past a hundred, the count.
TEST_F(CodeListTest, SkippedLinesAreListedWithTheirReasons) {
    std::string bytes = "SH600000\r\n31#00700\r\n600001\r\nXX600001\r\n";
    for (int k = 0; k < 100; ++k) bytes += "header\r\n";
    handlers.onSourceDrop(poolFile("many.txt", bytes));
    EXPECT_EQ(message(), u"来源文件OK（代码列表，2 支，跳过 102 行）");
    std::u16string expected = u"第 3 行：600001：没有写市场\n第 4 行：XX600001：认不出的市场";
    for (int line = 5; line <= 102; ++line)
        expected += u"\n第 " + text::utf8ToUtf16(std::to_string(line)) + u" 行：header：不是代码";
    expected += u"\n等 102 行";
    EXPECT_EQ(detail(), expected);

    // A 大智慧 pool has no extension markets.
    c.formatCombo.setSelectedIndex(1);
    handlers.onSourceDrop(poolFile("ext.txt", "31#00700\r\n"));
    EXPECT_EQ(detail(), u"第 1 行：31#00700：大智慧没有扩展市场");
}

TEST_F(CodeListTest, NoCodeToImportNeverEmptiesThePool) {
    const std::u16string bare = poolFile("bare.txt", "600001\n600002\n");
    handlers.onSourceDrop(bare);
    EXPECT_EQ(message(), u"来源文件OK（代码列表，0 支，跳过 2 行）");
    EXPECT_EQ(detail(), u"第 1 行：600001：没有写市场\n第 2 行：600002：没有写市场");
    handlers.onTargetDrop(target);
    const std::string before = readBytes(dir.file("target.xml"));
    for (int op : {0, 2}) {  // 覆盖, 交集
        operation(op);
        executeFromLine0();
        EXPECT_EQ(message(), u"代码列表中没有可导入的代码");
        EXPECT_EQ(readBytes(dir.file("target.xml")), before);
        EXPECT_EQ(c.executeButton.text(), u"执行");
    }
    operation(1);  // 追加 from nothing changes no member
    executeFromLine0();
    EXPECT_EQ(message(), u"执行完成：目标池由 2 支变为 2 支（新增 0，移除 0）");
}

TEST_F(CodeListTest, AListThatWentFailsTheRunWithoutWriting) {
    handlers.onSourceDrop(list);
    handlers.onTargetDrop(target);
    std::filesystem::remove(dir.file("自选股.blk"));
    const std::string before = readBytes(dir.file("target.xml"));
    executeFromLine0();
    EXPECT_EQ(message(), u"执行失败，目标文件未改动：来源文件不存在");
    EXPECT_EQ(readBytes(dir.file("target.xml")), before);
}

TEST_F(CodeListTest, SwapWithATextListOnTheSourceSideChangesNothing) {
    handlers.onSourceDrop(textList);
    handlers.onTargetDrop(target);
    userSelectsSource(0);
    userSelectsTarget(0);
    handlers.onSwap();
    EXPECT_EQ(message(), u"只有 .blk 自选股板块可以作为目标");
    c.messageLabel.setText(u"目标文件OK");
    handlers.onTargetDrop(target);
    const std::string expected = state();
    handlers.onSwap();
    EXPECT_EQ(message(), u"只有 .blk 自选股板块可以作为目标");
    c.messageLabel.setText(u"目标文件OK");
    EXPECT_EQ(state(), expected);
    EXPECT_EQ(c.sourceFileLabel.text(), textList);
}

TEST_F(CodeListTest, CommandLineTakesAListAsTheSource) {
    handlers.onFilesFromCommandLine({list, target});
    ASSERT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(catalogues.target.rowCount(), 2u);
    EXPECT_EQ(c.sourceFileLabel.text(), list);
    // A list of text named as the target is refused there.
    handlers.onFilesFromCommandLine({target, textList});
    EXPECT_EQ(message(), u"目标文件不正确");
}

}  // namespace
}  // namespace cobranth::testing
