// Start-up, drops, Clear and Refresh, and the member count label.
#include <filesystem>
#include <functional>

#include "WindowFixture.h"

namespace cobranth::testing {
namespace {

using FilesTest = WindowTest;

// The body makes no call: what it checks must already hold once the fixture is set up.
TEST_F(FilesTest, CreatedSelectsFirstItemsAndAttachesSourceThenTarget) {
    EXPECT_EQ(c.formatCombo.selectedIndex(), 0);
    // The value belongs to the item and is not its position: index 0 carries value 1 in both
    // combos.
    EXPECT_EQ(c.formatCombo.selectedValue(), 1);
    EXPECT_EQ(c.operationCombo.selectedIndex(), 0);
    EXPECT_EQ(c.operationCombo.selectedValue(), 1);
    EXPECT_EQ(w.window.attachOrder, (std::vector<Side>{Side::Source, Side::Target}));
}

TEST(FilesStartUp, FailedDropTargetsAreIgnored) {
    FakeMainWindow w;
    Catalogues catalogues;
    WindowModel model;
    MainWindowHandlers handlers(w.controls, catalogues, model);
    w.window.attachSucceeds = false;
    handlers.onCreated();
    EXPECT_EQ(w.window.attachOrder, (std::vector<Side>{Side::Source, Side::Target}));
    EXPECT_EQ(w.controls.operationCombo.selectedIndex(), 0);
    EXPECT_EQ(w.controls.messageLabel.text(), u"消息");
}

// The sides get different numbers of pools, 3 and 2, so a load that went to the wrong list would
// show in the counts. The upper-case extension of the first file is accepted too.
TEST_F(FilesTest, DropLoadsTheSideAndSaysOk) {
    std::u16string source = poolFile("a.XML", tdxFile("S", {1, 2, 3}));
    std::u16string target = poolFile("b.xml", tdxFile("T", {4, 5}));

    handlers.onSourceDrop(source);
    EXPECT_EQ(c.sourceFileLabel.text(), source);
    EXPECT_EQ(c.messageLabel.text(), u"来源文件OK");
    EXPECT_EQ(c.sourceList.count(), 3);
    EXPECT_EQ(catalogues.source.rowCount(), 3u);
    // A load selects nothing, so the user has to pick a line before a count is shown.
    EXPECT_EQ(c.sourceList.selectedIndex(), -1);
    EXPECT_EQ(c.targetFileLabel.text(), u"目标文件");  // the other side is untouched
    EXPECT_EQ(c.targetList.count(), 0);

    handlers.onTargetDrop(target);
    EXPECT_EQ(c.targetFileLabel.text(), target);
    EXPECT_EQ(c.messageLabel.text(), u"目标文件OK");
    EXPECT_EQ(c.targetList.count(), 2);
    EXPECT_EQ(catalogues.target.rowCount(), 2u);
    EXPECT_EQ(c.sourceList.count(), 3);
    // Drops do not write the count labels.
    EXPECT_EQ(c.sourceCountLabel.text(), u"数量");
    EXPECT_EQ(c.targetCountLabel.text(), u"数量");
}

TEST_F(FilesTest, ChineseNamesReachTheFileEverywhere) {
    // Made first, since both files are written inside it.
    std::filesystem::create_directory(dir.file("股票"));
    std::u16string source = poolFile("股票/状态池.xml", tdxFile("S", {2, 3}));
    std::u16string target = poolFile("股票/目标池.XML", tdxFile("T", {4}));
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(target);
    ASSERT_EQ(c.sourceList.count(), 2);
    userSelectsSource(1);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 3 支股票");
    userSelectsTarget(0);

    // Operation 0 overwrites: the source line holds 3 members and the target pool 4, so the target
    // ends with 3. The count label is written by the run itself, with no new selection.
    handlers.onExecute();
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 3 支股票");
    // The paths change sides and both are loaded again, so list sizes of 2 and 1 become 1 and 2.
    handlers.onSwap();
    EXPECT_EQ(c.sourceFileLabel.text(), target);
    EXPECT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(c.targetList.count(), 2);
}

// A drop whose file does not open says why over the emptied list; it is never
// shown as a good file. One that opens but holds no state pool is good.
TEST_F(FilesTest, DropOfAFileThatDoesNotOpenSaysWhy) {
    // A folder whose name ends in .xml passes the name test, so it has to be turned down when it
    // is opened.
    std::filesystem::create_directory(dir.file("folder.xml"));
    struct Case {
        const char* name;
        std::string bytes;  // written unless the name is the folder's or missing
        std::u16string sourceMessage, targetMessage;
    };
    const Case cases[] = {
        {"broken.xml", "<root>\r\n<cells>\r\n</root>\r\n",
         u"来源文件无法读取：不是有效的 XML（第 3 行）",
         u"目标文件无法读取：不是有效的 XML（第 3 行）"},
        {"empty.xml", "", u"来源文件无法读取：不是有效的 XML（第 1 行）",
         u"目标文件无法读取：不是有效的 XML（第 1 行）"},
        {"klingon.xml", "<?xml version=\"1.0\" encoding=\"x-klingon\"?>\r\n<root/>\r\n",
         u"来源文件编码 x-klingon 无法识别", u"目标文件编码 x-klingon 无法识别"},
        {"folder.xml", "", u"来源文件无法读取：不是普通文件", u"目标文件无法读取：不是普通文件"},
        {"missing.xml", "", u"来源文件不存在", u"目标文件不存在"},
        {"nopools.xml", "<?xml version=\"1.0\"?>\r\n<root><other/></root>\r\n", u"来源文件OK",
         u"目标文件OK"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string name = k.name;
        // The folder cannot be written as a file, and missing.xml must stay absent for its case to
        // mean anything.
        if (name != "folder.xml" && name != "missing.xml") dir.write(name, k.bytes);
        std::u16string dropped = dir.file(name).u16string();
        // Both sides are filled with two pools again before each case, so a count of 0 afterwards
        // proves that the drop emptied the list.
        handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 1})));
        handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {1, 1})));

        handlers.onSourceDrop(dropped);
        // The label takes the path even when the file does not open, which lets a later refresh
        // try the same file again.
        EXPECT_EQ(c.sourceFileLabel.text(), dropped);
        EXPECT_EQ(c.messageLabel.text(), k.sourceMessage);
        EXPECT_EQ(c.sourceList.count(), 0);
        EXPECT_EQ(catalogues.source.rowCount(), 0u);

        handlers.onTargetDrop(dropped);
        EXPECT_EQ(c.targetFileLabel.text(), dropped);
        EXPECT_EQ(c.messageLabel.text(), k.targetMessage);
        EXPECT_EQ(c.targetList.count(), 0);
        EXPECT_EQ(catalogues.target.rowCount(), 0u);
    }
}

// Cobranth.exe SOURCE TARGET: each path as a drop on its list would be, the
// extension test and messages included; a third path is ignored.
TEST_F(FilesTest, CommandLinePathsOpenAsDropsWould) {
    // The files hold 2, 3 and 1 pools, so the counts below tell which of them was loaded.
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {3, 4, 5}));
    std::u16string third = poolFile("third.xml", tdxFile("X", {1}));

    handlers.onFilesFromCommandLine({source, target, third});
    EXPECT_EQ(c.sourceFileLabel.text(), source);
    EXPECT_EQ(c.targetFileLabel.text(), target);
    EXPECT_EQ(c.sourceList.count(), 2);
    EXPECT_EQ(c.targetList.count(), 3);
    EXPECT_EQ(c.messageLabel.text(), u"目标文件OK");

    // With a single path the target side is neither loaded nor cleared.
    handlers.onFilesFromCommandLine({third});
    EXPECT_EQ(c.sourceFileLabel.text(), third);
    EXPECT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(c.targetFileLabel.text(), target);
    EXPECT_EQ(c.messageLabel.text(), u"来源文件OK");

    // An empty path skips its side without a message and does not shift the next one: the second
    // path still goes to the target.
    handlers.onFilesFromCommandLine({u"", source});
    EXPECT_EQ(c.sourceFileLabel.text(), third);
    EXPECT_EQ(c.targetFileLabel.text(), source);
    EXPECT_EQ(c.targetList.count(), 2);

    std::string before = state();
    handlers.onFilesFromCommandLine({});
    EXPECT_EQ(state(), before);

    // This file is never written, yet the message speaks of a wrong file and not of a missing one:
    // the name is tested before the disk is looked at.
    handlers.onFilesFromCommandLine({dir.file("notes.doc").u16string()});
    EXPECT_EQ(c.messageLabel.text(), u"来源文件不正确");
    EXPECT_EQ(c.sourceFileLabel.text(), third);
}

// A path that failed is what the label says at the end, not the other's "OK".
TEST_F(FilesTest, CommandLineEndsWithTheFailureOfEitherPath) {
    std::u16string good = poolFile("t.xml", tdxFile("T", {3}));
    std::u16string gone = dir.file("gone.xml").u16string();
    std::u16string broken = poolFile("broken.xml", "<root>\r\n");
    struct Case {
        std::vector<std::u16string> paths;
        std::u16string message;
    };
    const Case cases[] = {
        {{gone, good}, u"来源文件不存在"},
        {{good, broken}, u"目标文件无法读取：不是有效的 XML（第 2 行）"},
        {{gone, broken}, u"来源文件不存在；目标文件无法读取：不是有效的 XML（第 2 行）"},
        {{dir.file("a.doc").u16string(), good}, u"来源文件不正确"},
        {{good, good}, u"目标文件OK"},
    };
    // The cases share one window, so they also show that a failure does not linger: the last one
    // must end with OK after a refused source.
    for (const Case& k : cases) {
        SCOPED_TRACE(text::utf16ToUtf8(k.message));
        handlers.onFilesFromCommandLine(k.paths);
        EXPECT_EQ(c.messageLabel.text(), k.message);
    }
}

// 交换 reloads both sides from their new paths and reports a side that no
// longer opens as 刷新 does.
TEST_F(FilesTest, SwapReportsASideThatNoLongerOpens) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {3})));
    // Broken after it was loaded, so the fault can come to light only when the swap reads the file
    // again. By then the path belongs to the source side, which is why the message names the
    // source; the target shows the 2 pools of s.xml.
    writeBytes(dir.file("t.xml"), "<root><a></root>");
    handlers.onSwap();
    EXPECT_EQ(c.messageLabel.text(), u"来源文件无法读取：不是有效的 XML（第 1 行）");
    EXPECT_EQ(c.sourceList.count(), 0);
    EXPECT_EQ(catalogues.source.rowCount(), 0u);
    EXPECT_EQ(c.targetList.count(), 2);
}

TEST_F(FilesTest, RefusedDropsLeaveTheSideAsItWas) {
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {1, 2, 3}));
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(target);
    // Both sides are loaded and have a selection, so a drop that was wrongly accepted would have
    // something to disturb.
    userSelectsSource(1);
    userSelectsTarget(2);
    // Real files behind every name, so only the name can be the reason.
    std::u16string bak = poolFile("a.xml.bak", tdxFile("X", {1}));
    std::u16string xmlx = poolFile("a.xmlx", tdxFile("X", {1}));
    // What follows the last dot is "bak", "xmlx" and nothing, none of which is "xml".
    for (const std::u16string& dropped : {bak, xmlx, std::u16string(u"D:\\pools\\a.")}) {
        SCOPED_TRACE(text::utf16ToUtf8(dropped));
        // The message is part of state(), and a refusal does change it. It is set to a known text
        // before the snapshot and put back before each comparison, so that everything else must
        // match by itself.
        c.messageLabel.setText(u"消息");
        std::string before = state();

        handlers.onSourceDrop(dropped);
        EXPECT_EQ(c.messageLabel.text(), u"来源文件不正确");
        c.messageLabel.setText(u"消息");
        EXPECT_EQ(state(), before);

        handlers.onTargetDrop(dropped);
        EXPECT_EQ(c.messageLabel.text(), u"目标文件不正确");
        c.messageLabel.setText(u"消息");
        EXPECT_EQ(state(), before);
    }
}

// Clear leaves alone what is neither a list nor a file label: the message of the last drop, the
// count of the line selected earlier (2 members) and the topmost box.
TEST_F(FilesTest, ClearEmptiesListsAndLabelsOnly) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {3})));
    userSelectsSource(1);
    userClicksTopmost();

    handlers.onClear();
    EXPECT_EQ(c.sourceList.count(), 0);
    EXPECT_EQ(c.targetList.count(), 0);
    EXPECT_EQ(c.sourceFileLabel.text(), u"");
    EXPECT_EQ(c.targetFileLabel.text(), u"");
    EXPECT_EQ(c.messageLabel.text(), u"目标文件OK");
    EXPECT_EQ(c.sourceCountLabel.text(), countText(2));
    EXPECT_TRUE(c.topmostBox.isChecked());
    // The rows stay until the side's next load.
    EXPECT_EQ(catalogues.source.rowCount(), 2u);
    EXPECT_EQ(catalogues.target.rowCount(), 1u);

    // Both labels are empty now, so Refresh has nothing to load.
    std::string before = state();
    // Clear emptied the path labels, and those are where a refresh learns which files to load.
    handlers.refreshLists();
    EXPECT_EQ(state(), before);
}

TEST_F(FilesTest, RefreshReloadsWithTheFormatSelectedNow) {
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2, 3}));
    std::u16string target = poolFile("t.xml", dzhFile("T", {2, 2}));
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(target);
    ASSERT_EQ(c.targetList.count(), 0);  // a 大智慧 file read as 通达信

    // Changing the format reloads nothing by itself.
    c.formatCombo.setSelectedIndex(1);
    EXPECT_EQ(c.sourceList.count(), 3);
    EXPECT_EQ(c.targetList.count(), 0);

    // Both files are now read as 大智慧, so the results turn round: the source's 3 pools are no
    // longer recognised and the target's 2 appear.
    handlers.refreshLists();
    EXPECT_EQ(c.sourceList.count(), 0);
    EXPECT_EQ(c.targetList.count(), 2);
    EXPECT_EQ(catalogues.target.rowCount(), 2u);
    // The button is disabled while the reload runs and must come back afterwards.
    EXPECT_TRUE(c.refreshButton.isEnabled());
}

TEST_F(FilesTest, RefreshLeavesNoSelectionAndKeepsCountsAndMessage) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1, 2, 3})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {4, 5})));
    userSelectsSource(2);
    userSelectsTarget(1);
    ASSERT_EQ(c.sourceCountLabel.text(), countText(3));
    ASSERT_EQ(c.targetCountLabel.text(), countText(5));

    handlers.refreshLists();
    EXPECT_EQ(c.sourceList.selectedIndex(), -1);
    EXPECT_EQ(c.targetList.selectedIndex(), -1);
    EXPECT_EQ(c.sourceList.count(), 3);
    EXPECT_EQ(c.targetList.count(), 2);
    // The count labels still describe the lines selected before, although no line is selected any
    // more; a reload does not write them.
    EXPECT_EQ(c.sourceCountLabel.text(), countText(3));
    EXPECT_EQ(c.targetCountLabel.text(), countText(5));
    EXPECT_EQ(c.messageLabel.text(), u"目标文件OK");
}

// No old lines under a failure: a side whose file went or broke is emptied
// and said as a drop says it; both, joined, when both fail.
TEST_F(FilesTest, RefreshEmptiesASideWhoseFileWentOrBroke) {
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2, 3}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {4, 5}));
    handlers.onSourceDrop(source);
    handlers.onTargetDrop(target);
    userSelectsSource(2);
    userSelectsTarget(1);
    std::filesystem::remove(dir.file("s.xml"));
    // Rewritten with one pool instead of two: a count of 1 below shows that the target is reloaded
    // although the source failed.
    writeBytes(dir.file("t.xml"), tdxFile("T", {1}));

    handlers.refreshLists();
    EXPECT_EQ(c.messageLabel.text(), u"来源文件不存在");
    // The path stays in the label, so once the file is back the next refresh finds it without a
    // new drop.
    EXPECT_EQ(c.sourceFileLabel.text(), source);
    EXPECT_EQ(c.sourceList.count(), 0);
    EXPECT_EQ(catalogues.source.rowCount(), 0u);
    EXPECT_EQ(c.targetList.count(), 1);
    EXPECT_EQ(c.targetList.selectedIndex(), -1);

    writeBytes(dir.file("t.xml"), "<root>\r\n<cells>\r\n");
    handlers.refreshLists();
    EXPECT_EQ(c.messageLabel.text(),
              u"来源文件不存在；目标文件无法读取：不是有效的 XML（第 3 行）");
    EXPECT_EQ(c.targetList.count(), 0);
    EXPECT_EQ(catalogues.target.rowCount(), 0u);

    // Both back: the failures no longer hold.
    writeBytes(dir.file("s.xml"), tdxFile("S", {1}));
    writeBytes(dir.file("t.xml"), tdxFile("T", {4, 5}));
    handlers.refreshLists();
    EXPECT_EQ(c.messageLabel.text(), u"已刷新");
    EXPECT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(c.targetList.count(), 2);
}

// A message a reload makes untrue goes; any other stays. Each is said as the
// window says it, then whatever made it is put right before 刷新.
TEST_F(FilesTest, RefreshReplacesOnlyMessagesItMakesUntrue) {
    const std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    const std::u16string target = poolFile("t.xml", tdxFile("T", {4, 5}));
    auto dropBoth = [&] {
        handlers.onSourceDrop(source);
        handlers.onTargetDrop(target);
        userSelectsSource(0);
        userSelectsTarget(0);
    };
    struct Case {
        std::u16string said;
        std::function<void()> say, putRight;
        std::u16string afterRefresh;
    };
    const Case cases[] = {
        {u"类型已改变，请刷新",
         [&] {
             c.formatCombo.setSelectedIndex(1);
             userSelectsTarget(1);
         },
         [&] { c.formatCombo.setSelectedIndex(0); }, u"已刷新"},
        {u"执行失败，目标文件未改动：类型已改变，请刷新",
         [&] {
             c.formatCombo.setSelectedIndex(1);
             handlers.onExecute();
         },
         [&] { c.formatCombo.setSelectedIndex(0); }, u"已刷新"},
        {u"目标文件无法读取：不是有效的 XML（第 1 行）",
         [&] { handlers.onTargetDrop(poolFile("bad.xml", "<a>")); },
         [&] { writeBytes(dir.file("bad.xml"), tdxFile("B", {1})); }, u"已刷新"},
        {u"目标文件不存在", [&] { handlers.onTargetDrop(dir.file("later.xml").u16string()); },
         [&] { writeBytes(dir.file("later.xml"), tdxFile("L", {1})); }, u"已刷新"},
        {u"目标文件OK", [&] {}, [&] {}, u"目标文件OK"},
        {u"执行完成：目标池由 4 支变为 1 支（新增 1，移除 4）", [&] { handlers.onExecute(); },
         [&] {}, u"执行完成：目标池由 4 支变为 1 支（新增 1，移除 4）"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(text::utf16ToUtf8(k.said));
        writeBytes(dir.file("t.xml"), tdxFile("T", {4, 5}));
        dropBoth();
        k.say();
        ASSERT_EQ(c.messageLabel.text(), k.said);
        k.putRight();
        handlers.refreshLists();
        EXPECT_EQ(c.messageLabel.text(), k.afterRefresh);
    }
}

// Several files dropped together: the first is opened as a drop of it alone.
TEST_F(FilesTest, SeveralDroppedFilesOpenTheFirst) {
    std::u16string source = poolFile("s.xml", tdxFile("S", {1, 2}));
    std::u16string target = poolFile("t.xml", tdxFile("T", {1, 2, 3}));
    std::u16string two = source + u"\r\n" + target + u"\r\n";

    handlers.onTargetDrop(two);
    EXPECT_EQ(c.messageLabel.text(), u"目标文件OK（只打开了第一个文件）");
    EXPECT_EQ(c.targetFileLabel.text(), source);
    EXPECT_EQ(c.targetList.count(), 2);

    handlers.onSourceDrop(target + u"\r\n" + dir.file("gone.xml").u16string() + u"\r\n");
    EXPECT_EQ(c.messageLabel.text(), u"来源文件OK（只打开了第一个文件）");
    EXPECT_EQ(c.sourceList.count(), 3);

    // A first that is no XML file is refused as a drop of it alone would be,
    // and named.
    std::string before = state();
    handlers.onSourceDrop(dir.file("a.doc").u16string() + u"\r\n" + source + u"\r\n");
    EXPECT_EQ(c.messageLabel.text(), u"来源文件不正确：a.doc（拖入了 2 个文件，只看了第一个）");
    c.messageLabel.setText(u"来源文件OK（只打开了第一个文件）");
    EXPECT_EQ(state(), before);
    handlers.onTargetDrop(dir.file("b.txt").u16string() + u"\r\n" + source + u"\r\n" + target +
                          u"\r\n");
    EXPECT_EQ(c.messageLabel.text(), u"目标文件不正确：b.txt（拖入了 3 个文件，只看了第一个）");

    // One path with its line end is one file.
    handlers.onSourceDrop(source + u"\r\n");
    EXPECT_EQ(c.messageLabel.text(), u"来源文件OK");
}

// At the start the file labels hold captions such as 目标文件 and not paths. A refresh must not take a
// caption for a path and report it as a missing file.
TEST_F(FilesTest, InitialLabelTextsNameNoFileToRefresh) {
    std::string before = state();
    handlers.refreshLists();
    EXPECT_EQ(state(), before);
}

TEST_F(FilesTest, CountFollowsTheFormatSelectedAtTheTime) {
    // The numbers count members without the leading element that a pool of this format has, so the
    // first pool is not an empty element and still counts as 0.
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {0, 3})));
    userSelectsSource(1);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 3 支股票");
    userSelectsSource(0);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 0 支股票");  // only the leading element

    // Lines listed as 通达信 are no 大智慧 pools: no count for them.
    c.formatCombo.setSelectedIndex(1);
    userSelectsSource(1);
    // A question mark and not 0, since 0 would read as an empty pool.
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 ? 支股票");
    EXPECT_EQ(c.messageLabel.text(), u"类型已改变，请刷新");
    c.formatCombo.setSelectedIndex(0);
    // Back in the first format the same line counts again without a reload: the rows were never
    // lost, they just did not fit the selected format.
    userSelectsSource(1);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 3 支股票");
}

// After another program moved the pools, the line's path names another pool:
// its count would be a wrong figure.
TEST_F(FilesTest, CountOfAPoolNoLongerAtItsPlaceIsUnknown) {
    handlers.onSourceDrop(poolFile("s.xml", tdxFile("S", {1})));
    handlers.onTargetDrop(poolFile("t.xml", tdxFile("T", {0, 1})));
    std::string moved = tdxFile("T", {0, 1});
    // pool2 first now: its old place holds pool1.
    const std::string one = "text=\"pool1\"", two = "text=\"pool2\"";
    // Both places are found before anything is replaced, and the two texts are equally long, so
    // the first replacement does not shift the second place.
    std::size_t a = moved.find(one), b = moved.find(two);
    moved.replace(b, two.size(), one);
    moved.replace(a, one.size(), two);
    writeBytes(dir.file("t.xml"), moved);
    // The list still shows pool2 on this line, but its path now leads to an element with the text
    // pool1, so the count is withheld.
    userSelectsTarget(1);
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 ? 支股票");
    EXPECT_EQ(c.messageLabel.text(), u"目标池已变动，请刷新");
    // A reload takes the new order as it is, after which the request to refresh is answered.
    handlers.refreshLists();
    EXPECT_EQ(c.messageLabel.text(), u"已刷新");
}

TEST_F(FilesTest, CountOfAVanishedFileIsUnknown) {
    // Set before the drop, because a 大智慧 file read in the first format would give an empty list
    // with nothing to select.
    c.formatCombo.setSelectedIndex(1);
    handlers.onTargetDrop(poolFile("t.xml", dzhFile("T", {2, 7})));
    userSelectsTarget(1);
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 7 支股票");
    std::filesystem::remove(dir.file("t.xml"));
    // The lines remain when the file goes, so the user can still select one. The count is read
    // from disk at each selection, which is how the loss is noticed.
    userSelectsTarget(0);
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 ? 支股票");
    EXPECT_EQ(c.messageLabel.text(), u"目标文件不存在");
    EXPECT_EQ(c.sourceCountLabel.text(), u"数量");
}

// The count is read from the side's file as it is at the selection.
TEST_F(FilesTest, CountReadsTheFileAsItIsNow) {
    std::u16string file = poolFile("first.xml", dzhFile("A", {2}));
    c.formatCombo.setSelectedIndex(1);
    handlers.onSourceDrop(file);
    writeBytes(dir.file("first.xml"), dzhFile("A", {6}));
    userSelectsSource(0);
    EXPECT_EQ(c.sourceCountLabel.text(), u"共有 6 支股票");
}

}  // namespace
}  // namespace cobranth::testing
