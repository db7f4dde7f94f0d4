// 类型's moves between the two programs: each side read as its own format,
// a run across them, 交换 turning the move round, and the hint for a file
// that looks like the other program's.
#include <string>

#include "WindowFixture.h"
#include "app/TypeFormats.h"

namespace cobranth::testing {
namespace {

constexpr PoolFormat kTdx = PoolFormat::TdxStatePool;
constexpr PoolFormat kDzh = PoolFormat::DzhStatePool;

TEST(TypeItems, EachItemReadsEachSideAsItsFormat) {
    struct Case {
        const char16_t* text;
        PoolFormat source, target;
        int afterSwap;  // the item 交换 selects, by index
    };
    const Case cases[] = {
        {u"通达信状态池_转移", kTdx, kTdx, 0},
        {u"大智慧状态池_转移", kDzh, kDzh, 1},
        {u"通达信→大智慧_转移", kTdx, kDzh, 3},
        {u"大智慧→通达信_转移", kDzh, kTdx, 2},
    };
    const ComboItems items = controlSpec(ControlId::FormatCombo).items;
    ASSERT_EQ(items.count, std::size(cases));
    for (std::size_t k = 0; k < items.count; ++k) {
        SCOPED_TRACE(k);
        const Case& expected = cases[k];
        EXPECT_EQ(std::u16string(items.first[k].text), expected.text);
        EXPECT_EQ(items.first[k].value, int(k) + 1);
        const SideFormats formats = sideFormatsOfType(items.first[k].value);
        EXPECT_EQ(formats.source, expected.source);
        EXPECT_EQ(formats.target, expected.target);
        EXPECT_EQ(swappedTypeValue(items.first[k].value), items.first[expected.afterSwap].value);
    }
}

class CrossFormatTest : public WindowTest {
protected:
    // 通达信: a stock of 上海 with its time and price, and one of an extension
    // market that has no 大智慧 label.
    static constexpr const char* kTdxPool =
        "L | stk setcode=1 code=600001 indate=20240102 intime=93000 inprice=10.5 income=1 now=2 "
        "rise=3 volume=4 | stk setcode=31 code=00700 indate= intime= inprice= income= now= "
        "rise= volume=";
    static constexpr const char* kDzhPool = "stk p=9 t=1704159000 label=SH600002";

    std::u16string tdx = poolFile("tdx.xml", testing::poolFile(kTdx, children(kTdx, kTdxPool)));
    std::u16string dzh = poolFile("dzh.xml", testing::poolFile(kDzh, children(kDzh, kDzhPool)));

    void type(int index) { c.formatCombo.setSelectedIndex(index); }
    std::u16string message() { return c.messageLabel.text(); }
    std::u16string detail() { return w.fakes.label(ControlId::MessageLabel).detail; }
};

TEST_F(CrossFormatTest, ARunMovesTheMembersThatCanGoAndNamesTheOthers) {
    type(2);  // 通达信→大智慧
    handlers.onSourceDrop(tdx);
    EXPECT_EQ(message(), u"来源文件OK");
    handlers.onTargetDrop(dzh);
    EXPECT_EQ(message(), u"目标文件OK");
    // Each list holds its file's two state pools, read as its own format.
    EXPECT_EQ(c.sourceList.count(), 2);
    EXPECT_EQ(c.targetList.count(), 2);
    userSelectsSource(0);
    EXPECT_EQ(c.sourceCountLabel.text(), countText(2));
    userSelectsTarget(0);
    EXPECT_EQ(c.targetCountLabel.text(), countText(1));

    handlers.runPreview();
    EXPECT_EQ(handlers.executeTooltip(),
              u"执行后：目标池由 1 支变为 1 支（新增 1，移除 1）（1 支无法转入：市场在大智慧中没有"
              u"对应的代码）\nCtrl+Z 撤销，Ctrl+Y 重做");
    handlers.onExecute();  // 覆盖
    EXPECT_EQ(readBytes(dir.file("dzh.xml")),
              testing::poolFile(kDzh, children(kDzh, "stk p=10.5 t=1704159000 label=SH600001")));
    EXPECT_EQ(message(),
              u"执行完成：目标池由 1 支变为 1 支（新增 1，移除 1）（1 支无法转入：市场在大智慧中"
              u"没有对应的代码）");
    EXPECT_EQ(detail(), u"第 2 支：setcode 31, code 00700：市场在大智慧中没有对应的代码");
    EXPECT_EQ(c.sourceCountLabel.text(), countText(2));
    EXPECT_EQ(c.targetCountLabel.text(), countText(1));
    EXPECT_EQ(readBytes(dir.file("tdx.xml")), testing::poolFile(kTdx, children(kTdx, kTdxPool)));

    handlers.onUndo();
    EXPECT_EQ(readBytes(dir.file("dzh.xml")), testing::poolFile(kDzh, children(kDzh, kDzhPool)));

    // Back to one format: the source is still read as 通达信, the target no
    // longer as it was listed.
    type(0);
    userSelectsSource(0);
    EXPECT_EQ(c.sourceCountLabel.text(), countText(2));
    userSelectsTarget(0);
    EXPECT_EQ(message(), u"类型已改变，请刷新");
    EXPECT_EQ(c.targetCountLabel.text(), u"共有 ? 支股票");
}

TEST_F(CrossFormatTest, DistinctReasonsAreJoinedAndEveryMemberNamed) {
    // 大智慧→通达信: a label of no 通达信 market, then one with seven digits.
    writeBytes(dir.file("dzh.xml"),
               testing::poolFile(kDzh, children(kDzh,
                                                "stk p=1 t=1 label=HK00700 | stk p=2 t=2 "
                                                "label=SZ000001 | stk p=3 t=3 label=HK00005 | "
                                                "stk p=4 t=4 label=SH6000011")));
    type(3);
    handlers.onSourceDrop(dzh);
    handlers.onTargetDrop(tdx);
    userSelectsSource(0);
    userSelectsTarget(0);
    w.fakes.combo(ControlId::OperationCombo).selected = 1;  // 追加
    handlers.onExecute();
    EXPECT_EQ(message(),
              u"执行完成：目标池由 2 支变为 3 支（新增 1，移除 0）（3 支无法转入：不是 SH、SZ 或 "
              u"BJ 加 6 位数字）");
    EXPECT_EQ(detail(),
              u"第 1 支：label HK00700：不是 SH、SZ 或 BJ 加 6 位数字\n"
              u"第 3 支：label HK00005：不是 SH、SZ 或 BJ 加 6 位数字\n"
              u"第 4 支：label SH6000011：不是 SH、SZ 或 BJ 加 6 位数字");
}

TEST_F(CrossFormatTest, SwapTurnsTheMoveRound) {
    type(2);  // 通达信→大智慧
    handlers.onSourceDrop(tdx);
    handlers.onTargetDrop(dzh);
    userSelectsSource(0);
    userSelectsTarget(1);
    handlers.runPreview();
    EXPECT_FALSE(handlers.previewNeeded());

    handlers.onSwap();
    EXPECT_EQ(c.formatCombo.selectedIndex(), 3);  // 大智慧→通达信
    EXPECT_EQ(c.sourceFileLabel.text(), dzh);
    EXPECT_EQ(c.targetFileLabel.text(), tdx);
    // Each file is still read as what it is: both lists are whole.
    EXPECT_EQ(c.sourceList.count(), 2);
    EXPECT_EQ(c.targetList.count(), 2);
    EXPECT_EQ(c.sourceList.selectedIndex(), 1);
    EXPECT_EQ(c.targetList.selectedIndex(), 0);
    EXPECT_EQ(c.targetCountLabel.text(), countText(2));
    EXPECT_TRUE(handlers.previewNeeded());

    handlers.onSwap();
    EXPECT_EQ(c.formatCombo.selectedIndex(), 2);
    EXPECT_EQ(c.sourceFileLabel.text(), tdx);

    // One format stays one format.
    type(0);
    handlers.onSwap();
    EXPECT_EQ(c.formatCombo.selectedIndex(), 0);
}

TEST_F(CrossFormatTest, AFileOfTheOtherProgramSaysSo) {
    struct Case {
        int type;
        bool sourceSide;
        const char* file;  // "tdx" or "dzh"
        const char16_t* said;
    };
    const Case cases[] = {
        {0, true, "dzh", u"来源文件OK，但里面没有通达信状态池（它像是大智慧的文件，请改选“类型”）"},
        {0, false, "dzh",
         u"目标文件OK，但里面没有通达信状态池（它像是大智慧的文件，请改选“类型”）"},
        {1, true, "tdx", u"来源文件OK，但里面没有大智慧状态池（它像是通达信的文件，请改选“类型”）"},
        {2, false, "tdx",
         u"目标文件OK，但里面没有大智慧状态池（它像是通达信的文件，请改选“类型”）"},
        {3, false, "dzh",
         u"目标文件OK，但里面没有通达信状态池（它像是大智慧的文件，请改选“类型”）"},
        {2, true, "tdx", u"来源文件OK"},
        {2, false, "dzh", u"目标文件OK"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(text::utf16ToUtf8(each.said));
        type(each.type);
        const std::u16string& file = std::string(each.file) == "tdx" ? tdx : dzh;
        if (each.sourceSide)
            handlers.onSourceDrop(file);
        else
            handlers.onTargetDrop(file);
        EXPECT_EQ(message(), each.said);
    }
    // A file with no state pool of either kind is a plain OK.
    handlers.onSourceDrop(poolFile("empty.xml", "<?xml version=\"1.0\"?>\r\n<root/>\r\n"));
    EXPECT_EQ(message(), u"来源文件OK");
}

}  // namespace
}  // namespace cobranth::testing
