// Start-up, drops, Clear and Refresh, and the member count label.
#include <filesystem>

#include "WindowFixture.h"

namespace cobranth::testing {
namespace {

using FilesTest = WindowTest;

// The fixture has run start-up before the body begins, so the test acts on nothing itself.
// Selected is a zero-based position while selectedValue is the item's own value, which is why the
// first item reads 0 and 1.
TEST_F(FilesTest, CreatedSelectsFirstItemsAndAttachesSourceThenTarget) {
    EXPECT_EQ(w.组合框1.selected, 0);
    EXPECT_EQ(w.组合框1.selectedValue(), 1);
    EXPECT_EQ(w.组合框操作.selected, 0);
    EXPECT_EQ(w.组合框操作.selectedValue(), 1);
    EXPECT_EQ(w.window.attachOrder, (std::vector<Side>{Side::Source, Side::Target}));
}

// Uses a plain TEST because attachSucceeds must be false before onCreated runs. The second attach
// still happens after the first one fails, the combo box still gets its first item, and the
// message label keeps its initial text.
TEST(FilesStartUp, FailedDropTargetsAreIgnored) {
    FakeMainWindow w;
    Catalogues catalogues;
    MainWindowHandlers handlers(w.controls, catalogues);
    w.window.attachSucceeds = false;
    handlers.onCreated();
    EXPECT_EQ(w.window.attachOrder, (std::vector<Side>{Side::Source, Side::Target}));
    EXPECT_EQ(w.组合框操作.selected, 0);
    EXPECT_EQ(w.标签2.value, u"消息");
}

TEST_F(FilesTest, DropLoadsTheSideAndSaysOk) {
    // Each number passed to tdxFile makes one pool with that many members, so {1, 2, 3} gives
    // three rows. The upper-case extension is part of the test: the name check must ignore case.
    std::u16string source = poolFile("a.XML", tdxFile("S", {1, 2, 3}));
    std::u16string target = poolFile("b.xml", tdxFile("T", {4, 5}));

    handlers.onSourceDrop(source);
    EXPECT_EQ(w.标签10.value, source);
    EXPECT_EQ(w.标签2.value, u"来源文件OK");
    EXPECT_EQ(w.列表框来源.count(), 3);
    EXPECT_EQ(catalogues.source.rowCount(), 3u);
    // A load fills the list but selects nothing; -1 means no selection.
    EXPECT_EQ(w.列表框来源.selected, -1);
    EXPECT_EQ(w.标签11.value, u"目标文件");  // the other side is untouched
    EXPECT_EQ(w.列表框目标.count(), 0);

    handlers.onTargetDrop(target);
    EXPECT_EQ(w.标签11.value, target);
    EXPECT_EQ(w.标签2.value, u"目标文件OK");
    EXPECT_EQ(w.列表框目标.count(), 2);
    EXPECT_EQ(catalogues.target.rowCount(), 2u);
    EXPECT_EQ(w.列表框来源.count(), 3);
    // Drops do not write the count labels.
    EXPECT_EQ(w.标签4.value, u"数量");
    EXPECT_EQ(w.标签5.value, u"数量");
}

TEST_F(FilesTest, ChineseNamesReachTheFileEverywhere) {
    std::filesystem::create_directory(dir.file("股票"));
    std::u16string source = poolFile("股票/状态池.xml", tdxFile("S", {2, 3}));
    std::u16string target = poolFile("股票/目标池.XML", tdxFile("T", {4}));
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(target);
    ASSERT_EQ(w.列表框来源.count(), 2);
    // Row 1 is the second pool, the one with 3 members. The count is read through the Chinese path
    // again, separately from the load.
    userSelectsSource(1);
    EXPECT_EQ(w.标签4.value, u"共有 3 支股票");
    userSelectsTarget(0);

    handlers.onExecute();
    // The target pool held 4 members and now counts 3, the size of the selected source pool: the
    // default operation replaced its content, so the path was also used for writing.
    EXPECT_EQ(w.标签5.value, u"共有 3 支股票");
    // Swap exchanges the two paths and the lists follow: the source side now shows the target
    // file's single pool, and the target side shows two.
    handlers.onSwap();
    EXPECT_EQ(w.标签10.value, target);
    EXPECT_EQ(w.列表框来源.count(), 1);
    EXPECT_EQ(w.列表框目标.count(), 2);
}

// A drop is judged by its name. Both sides are loaded with two rows first, so the zeros below
// prove that the old rows were discarded and not just that nothing was added.
TEST_F(FilesTest, DropOfUnreadableOrFolderIsAcceptedWithAnEmptyList) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 1})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {1, 1})));

    std::filesystem::create_directory(dir.file("x.xml"));
    std::u16string folder = dir.file("x.xml").u16string();
    handlers.onSourceDrop(folder);
    EXPECT_EQ(w.标签10.value, folder);
    EXPECT_EQ(w.标签2.value, u"来源文件OK");
    EXPECT_EQ(w.列表框来源.count(), 0);
    EXPECT_EQ(catalogues.source.rowCount(), 0u);

    std::u16string broken = poolFile("broken.xml", "<root><cells>");
    handlers.onTargetDrop(broken);
    EXPECT_EQ(w.标签11.value, broken);
    EXPECT_EQ(w.标签2.value, u"目标文件OK");
    EXPECT_EQ(w.列表框目标.count(), 0);
    EXPECT_EQ(catalogues.target.rowCount(), 0u);
}

// The message label is the one thing a refused drop may change. It is set back to the same text
// before each snapshot, so state() compares everything else it covers, including the selections
// made here.
TEST_F(FilesTest, RefusedDropsLeaveTheSideAsItWas) {
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {1, 2, 3}));
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(target);
    userSelectsSource(1);
    userSelectsTarget(2);
    // Real files behind every name, so only the name can be the reason.
    std::u16string bak = poolFile("a.xml.bak", tdxFile("X", {1}));
    std::u16string xmlx = poolFile("a.xmlx", tdxFile("X", {1}));
    // Two dropped files arrive as one text with a line break after each path. It must be refused
    // as a whole, without loading the first path.
    std::u16string two = source + u"\r\n" + target + u"\r\n";

    // The literal is wrapped in std::u16string because a braced list in a range-for needs elements
    // of one type.
    for (const std::u16string& dropped : {bak, xmlx, std::u16string(u"D:\\pools\\a."), two}) {
        SCOPED_TRACE(text::utf16ToUtf8(dropped));
        w.标签2.value = u"消息";
        std::string before = state();

        handlers.onSourceDrop(dropped);
        EXPECT_EQ(w.标签2.value, u"来源文件不正确");
        w.标签2.value = u"消息";
        EXPECT_EQ(state(), before);

        handlers.onTargetDrop(dropped);
        EXPECT_EQ(w.标签2.value, u"目标文件不正确");
        w.标签2.value = u"消息";
        EXPECT_EQ(state(), before);
    }
}

// Clear touches the lists and the two path labels. The last message, the count of 2 for the
// selected source pool and the topmost box must survive it.
TEST_F(FilesTest, ClearEmptiesListsAndLabelsOnly) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {3})));
    userSelectsSource(1);
    w.选择框2.userClicks();
    handlers.onTopmostClicked();

    handlers.onClear();
    EXPECT_EQ(w.列表框来源.count(), 0);
    EXPECT_EQ(w.列表框目标.count(), 0);
    EXPECT_EQ(w.标签10.value, u"");
    EXPECT_EQ(w.标签11.value, u"");
    EXPECT_EQ(w.标签2.value, u"目标文件OK");
    EXPECT_EQ(w.标签4.value, countText(2));
    EXPECT_TRUE(w.选择框2.checked);
    // The rows stay until the side's next load.
    EXPECT_EQ(catalogues.source.rowCount(), 2u);
    EXPECT_EQ(catalogues.target.rowCount(), 1u);

    // Both labels are empty now, so Refresh has nothing to load.
    std::string before = state();
    handlers.refreshLists();
    EXPECT_EQ(state(), before);
}

// The two files have different formats, so whichever format is selected, one side lists its pools
// and the other lists none. Refresh after the change must turn 3 and 0 into 0 and 2.
TEST_F(FilesTest, RefreshReloadsWithTheFormatSelectedNow) {
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2, 3}));
    std::u16string target = poolFile("t.xml", dzhFile("T", {2, 2}));
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(target);
    ASSERT_EQ(w.列表框目标.count(), 0);  // a 大智慧 file read as 通达信

    // Changing the format reloads nothing by itself.
    w.组合框1.setSelectedIndex(1);
    EXPECT_EQ(w.列表框来源.count(), 3);
    EXPECT_EQ(w.列表框目标.count(), 0);

    handlers.refreshLists();
    EXPECT_EQ(w.列表框来源.count(), 0);
    EXPECT_EQ(w.列表框目标.count(), 2);
    EXPECT_EQ(catalogues.target.rowCount(), 2u);
    EXPECT_TRUE(w.按钮3.enabled);
}

TEST_F(FilesTest, RefreshLeavesNoSelectionAndKeepsCountsAndMessage) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2, 3})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {4, 5})));
    userSelectsSource(2);
    userSelectsTarget(1);
    ASSERT_EQ(w.标签4.value, countText(3));
    ASSERT_EQ(w.标签5.value, countText(5));

    // The files are unchanged, yet the selection is lost because the rows are rebuilt. The count
    // labels still show the pools selected before, 3 and 5.
    handlers.refreshLists();
    EXPECT_EQ(w.列表框来源.selected, -1);
    EXPECT_EQ(w.列表框目标.selected, -1);
    EXPECT_EQ(w.列表框来源.count(), 3);
    EXPECT_EQ(w.列表框目标.count(), 2);
    EXPECT_EQ(w.标签4.value, countText(3));
    EXPECT_EQ(w.标签5.value, countText(5));
    EXPECT_EQ(w.标签2.value, u"目标文件OK");
}

TEST_F(FilesTest, RefreshSkipsASideWhoseFileVanished) {
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2, 3}));
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {4, 5})));
    userSelectsSource(2);
    userSelectsTarget(1);
    std::filesystem::remove(dir.file("s.xml"));
    // The target is rewritten with one pool so that its list drops from 2 to 1. That proves
    // Refresh did run, and that a missing source does not stop the other side from reloading.
    writeBytes(dir.file("t.xml"), tdxFile("T", {1}));

    handlers.refreshLists();
    EXPECT_EQ(w.标签10.value, source);
    EXPECT_EQ(w.列表框来源.count(), 3);
    EXPECT_EQ(w.列表框来源.selected, 2);
    EXPECT_EQ(catalogues.source.rowCount(), 3u);
    EXPECT_EQ(w.列表框目标.count(), 1);
    EXPECT_EQ(w.列表框目标.selected, -1);
}

// Before a drop the path labels hold captions such as 目标文件, not paths. Refresh takes its paths
// from these labels, so a caption must lead to no load and no change.
TEST_F(FilesTest, InitialLabelTextsNameNoFileToRefresh) {
    std::string before = state();
    handlers.refreshLists();
    EXPECT_EQ(state(), before);
}

// Each selection counts again from the file in the format selected at that moment, while the rows
// stay as loaded. The same pool therefore gives 3 as 通达信 and 3 + 1 = 4 as 大智慧.
TEST_F(FilesTest, CountFollowsTheFormatSelectedAtTheTime) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {0, 3})));
    userSelectsSource(1);
    EXPECT_EQ(w.标签4.value, u"共有 3 支股票");
    userSelectsSource(0);
    EXPECT_EQ(w.标签4.value, u"共有 0 支股票");  // only the leading element

    // Read as 大智慧, the leading element counts like any child.
    w.组合框1.setSelectedIndex(1);
    userSelectsSource(1);
    EXPECT_EQ(w.标签4.value, u"共有 4 支股票");
}

TEST_F(FilesTest, CountOfAVanishedFileIsZero) {
    w.组合框1.setSelectedIndex(1);
    handlers.onTargetDrop(poolFile("t.xml", dzhFile("T", {2, 7})));
    userSelectsTarget(1);
    EXPECT_EQ(w.标签5.value, u"共有 7 支股票");
    std::filesystem::remove(dir.file("t.xml"));
    // Row 0 is still listed and had 2 members when loaded. The count shows 0 because it is taken
    // from the file at selection time, not from the loaded rows.
    userSelectsTarget(0);
    EXPECT_EQ(w.标签5.value, u"共有 0 支股票");
    EXPECT_EQ(w.标签4.value, u"数量");
}

TEST_F(FilesTest, CountReadsTheFileLabelNotTheLoadedPath) {
    std::u16string first = poolFile("first.xml", dzhFile("A", {2}));
    poolFile("second.xml", dzhFile("B", {6}));
    w.组合框1.setSelectedIndex(1);
    handlers.onSourceDrop(first);
    // Changes the label without a drop, so the list still comes from first.xml. The result tells
    // the sources apart: 2 would mean the loaded file, 6 means the file named by the label.
    w.标签10.value = dir.file("second.xml").u16string();
    userSelectsSource(0);
    EXPECT_EQ(w.标签4.value, u"共有 6 支股票");
}

}  // namespace
}  // namespace cobranth::testing
