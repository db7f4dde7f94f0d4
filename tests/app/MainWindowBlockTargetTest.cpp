// A 自选股 block on the target side of the window: the drop and its texts,
// 执行 into it from pools of both programs, undo and redo, and 交换.
#include <string>

#include "WindowFixture.h"

namespace cobranth::testing {
namespace {

constexpr PoolFormat kTdx = PoolFormat::TdxStatePool;
constexpr PoolFormat kDzh = PoolFormat::DzhStatePool;

class BlockTargetTest : public WindowTest {
protected:
    std::u16string message() { return c.messageLabel.text(); }
    std::u16string detail() { return w.fakes.label(ControlId::MessageLabel).detail; }
    std::string targetLine() {
        const auto& lines = w.fakes.list(ControlId::TargetList).lines;
        return lines.size() == 1 ? text::gb18030ToUtf8Lenient(lines[0])
                                 : "lines: " + std::to_string(lines.size());
    }
    void executeFromLine0() {
        userSelectsSource(0);
        userSelectsTarget(0);
        handlers.onExecute();
    }
};

TEST_F(BlockTargetTest, DropSaysWhatTheBlockHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* said;
        const char* line;  // the list's one line; "lines: 0" for none
        int count;         // the count label; -1: left as it was
    };
    const Case cases[] = {
        {"a.blk", "1600001\r\n0000003\r\n", u"目标文件OK（自选股板块，2 支）",
         "自选股板块：a.blk（2 支）", 2},
        // Blank lines are not said; the others are kept unread.
        {"自选股.BLK", "1600001\r\n31#00700\r\n\r\nSH600000\r\n1600001",
         u"目标文件OK（自选股板块，2 支）（保留 2 行未识别的行）", "自选股板块：自选股.BLK（2 支）",
         2},
        {"empty.Blk", "", u"目标文件OK（自选股板块，0 支）", "自选股板块：empty.Blk（0 支）", 0},
        {"wide.blk",
         std::string("\xFF\xFE"
                     "1\0"
                     "6\0",
                     6),
         u"目标板块不是通达信的板块文件", "lines: 0", -1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        c.targetCountLabel.setText(u"数量");
        handlers.onTargetDrop(dir.write(each.name, each.bytes).u16string());
        EXPECT_EQ(message(), each.said);
        EXPECT_EQ(targetLine(), each.line);
        EXPECT_EQ(c.targetCountLabel.text(), each.count < 0 ? u"数量" : countText(each.count));
    }
    handlers.onTargetDrop(dir.file("gone.blk").u16string());
    EXPECT_EQ(message(), u"目标文件不存在");
    EXPECT_EQ(targetLine(), "lines: 0");

    // Named as TARGET on the command line, a block is taken as it is dropped.
    std::u16string source = poolFile("s.xml", tdxFile("S", {1}));
    handlers.onFilesFromCommandLine({source, dir.file("a.blk").u16string()});
    EXPECT_EQ(message(), u"目标文件OK（自选股板块，2 支）");
    EXPECT_EQ(targetLine(), "自选股板块：a.blk（2 支）");
    // 刷新 reads it again: its line, its count and the words follow the file.
    writeBytes(dir.file("a.blk"), "1600001\r\nname\r\n");
    handlers.refreshLists();
    EXPECT_EQ(targetLine(), "自选股板块：a.blk（1 支）");
    EXPECT_EQ(c.targetCountLabel.text(), countText(1));
    EXPECT_EQ(message(), u"目标文件OK（自选股板块，1 支）（保留 1 行未识别的行）");
}

TEST_F(BlockTargetTest, ARunWritesTheBlockAndUndoAndRedoTakeItBackAndAgain) {
    struct Case {
        const char* name;
        int type;       // 类型 index: the source pool's format
        int operation;  // 操作方式 index
        PoolFormat format;
        const char* pool;  // the source's first state pool
        std::string before, after;
        const char16_t* done;
        const char16_t* leftOut;  // the message's tooltip
        int membersBefore, membersAfter;
    };
    const Case cases[] = {
        // 覆盖 from 通达信: the stock where the first code line was, the
        // extension market named.
        {"overwrite", 0, 0, kTdx,
         "L | stk setcode=1 code=600001 indate= intime= inprice= income= now= rise= volume= | "
         "stk setcode=31 code=00700 indate= intime= inprice= income= now= rise= volume=",
         "name\r\n1600002\r\n1600001\r\n", "name\r\n1600001\r\n",
         u"执行完成：目标板块由 2 支变为 1 支（新增 0，移除 1）（1 支无法转入：无法写成板块行）",
         u"第 2 支：setcode 31, code 00700：无法写成板块行", 2, 1},
        // 追加 from 大智慧, labels in any case, onto a last line without its end.
        {"append", 1, 1, kDzh, "stk p=1 t=1 label=sz000003 | stk p=2 t=2 label=SH600002",
         "1600002\n1600002", "1600002\n0000003\n",
         u"执行完成：目标板块由 2 支变为 2 支（新增 1，移除 0，重复 1→0 行）", u"", 2, 2},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::u16string source =
            poolFile(std::string(each.name) + ".xml",
                     testing::poolFile(each.format, children(each.format, each.pool)));
        const std::u16string block = poolFile(std::string(each.name) + ".blk", each.before);
        const std::string blockName = std::string(each.name) + ".blk";
        c.formatCombo.setSelectedIndex(each.type);
        w.fakes.combo(ControlId::OperationCombo).selected = each.operation;
        handlers.onSourceDrop(source);
        handlers.onTargetDrop(block);
        userSelectsSource(0);
        userSelectsTarget(0);
        handlers.runPreview();
        const std::u16string done(each.done);
        EXPECT_EQ(handlers.executeTooltip(),
                  u"执行后：" + done.substr(5) + u"\nCtrl+Z 撤销，Ctrl+Y 重做");
        EXPECT_EQ(readBytes(dir.file(blockName)), each.before);

        handlers.onExecute();
        EXPECT_EQ(readBytes(dir.file(blockName)), each.after);
        EXPECT_EQ(message(), done);
        EXPECT_EQ(detail(), each.leftOut);
        EXPECT_EQ(targetLine(),
                  "自选股板块：" + blockName + "（" + std::to_string(each.membersAfter) + " 支）");
        EXPECT_EQ(c.targetCountLabel.text(), countText(each.membersAfter));

        const std::u16string name = text::utf8ToUtf16(blockName);
        handlers.onUndo();
        EXPECT_EQ(readBytes(dir.file(blockName)), each.before);
        EXPECT_EQ(message(), u"已撤销：" + name + u" 恢复为 " +
                                 text::utf8ToUtf16(std::to_string(each.membersBefore)) +
                                 u" 支（还可撤销 0 次）");
        EXPECT_EQ(c.targetCountLabel.text(), countText(each.membersBefore));
        handlers.onRedo();
        EXPECT_EQ(readBytes(dir.file(blockName)), each.after);
        EXPECT_EQ(message(), u"已重做：" + name + u" 为 " +
                                 text::utf8ToUtf16(std::to_string(each.membersAfter)) + u" 支");
        EXPECT_EQ(targetLine(),
                  "自选股板块：" + blockName + "（" + std::to_string(each.membersAfter) + " 支）");
        // Undone again, so the next case starts with an empty undo list.
        handlers.onUndo();
        EXPECT_EQ(readBytes(dir.file(blockName)), each.before);
    }
}

TEST_F(BlockTargetTest, ACodeListRunsIntoABlock) {
    handlers.onSourceDrop(poolFile("codes.txt", "SH600003\r\n0000001\r\n"));
    handlers.onTargetDrop(poolFile("b.blk", "0000001\r\n1600002\r\n"));
    w.fakes.combo(ControlId::OperationCombo).selected = 3;  // 差集
    executeFromLine0();
    EXPECT_EQ(readBytes(dir.file("b.blk")), "1600002\r\n");
    EXPECT_EQ(message(), u"执行完成：目标板块由 2 支变为 1 支（新增 0，移除 1）");
    // A block takes 通达信's codes whatever 类型 says: an extension market is
    // listed, then named as the line a block cannot hold.
    c.formatCombo.setSelectedIndex(1);  // 大智慧
    writeBytes(dir.file("codes.txt"), "1600002\r\n31#00700\r\n");
    handlers.refreshLists();
    EXPECT_EQ(text::gb18030ToUtf8Lenient(w.fakes.list(ControlId::SourceList).lines.at(0)),
              "代码列表：codes.txt（2 支）");
    w.fakes.combo(ControlId::OperationCombo).selected = 1;  // 追加
    executeFromLine0();
    EXPECT_EQ(readBytes(dir.file("b.blk")), "1600002\r\n");
    EXPECT_EQ(
        message(),
        u"执行完成：目标板块由 1 支变为 1 支（新增 0，移除 0）（1 支无法转入：无法写成板块行）");
    EXPECT_EQ(detail(), u"第 2 支：setcode 31, code 00700：无法写成板块行");
}

TEST_F(BlockTargetTest, SwapMovesABlockBetweenTheSides) {
    const std::u16string pool = poolFile("p.xml", testing::poolFile(kTdx, children(kTdx, "L|a|b")));
    const std::u16string block = poolFile("b.blk", "1600001\r\n0000002\r\n");
    handlers.onTargetDrop(pool);
    handlers.onSourceDrop(block);
    userSelectsSource(0);
    userSelectsTarget(1);

    EXPECT_EQ(message(), u"来源文件OK（代码列表，2 支，跳过 0 行）");
    handlers.onSwap();
    // The list's words follow it to the side it is on now.
    EXPECT_EQ(message(), u"目标文件OK（自选股板块，2 支）");
    EXPECT_EQ(c.sourceFileLabel.text(), pool);
    EXPECT_EQ(c.targetFileLabel.text(), block);
    EXPECT_EQ(c.sourceList.count(), 2);
    EXPECT_EQ(targetLine(), "自选股板块：b.blk（2 支）");
    EXPECT_EQ(catalogues.target.rowCount(), 1u);
    EXPECT_EQ(c.targetCountLabel.text(), countText(2));
    // It is a target now: a run writes it.
    userSelectsSource(0);
    userSelectsTarget(0);
    w.fakes.combo(ControlId::OperationCombo).selected = 2;  // 交集
    handlers.onExecute();
    EXPECT_EQ(message(), u"执行完成：目标板块由 2 支变为 1 支（新增 0，移除 1）");
    EXPECT_EQ(readBytes(dir.file("b.blk")), "1600001\r\n");

    // And back: a block as the source is a list of codes.
    handlers.onSwap();
    EXPECT_EQ(c.sourceFileLabel.text(), block);
    EXPECT_EQ(c.targetFileLabel.text(), pool);
    ASSERT_EQ(c.sourceList.count(), 1);
    EXPECT_EQ(text::gb18030ToUtf8Lenient(w.fakes.list(ControlId::SourceList).lines[0]),
              "代码列表：b.blk（1 支）");
    EXPECT_EQ(c.targetList.count(), 2);
}

}  // namespace
}  // namespace cobranth::testing
