#pragma once
// The main window over in-memory controls, with the texts of the layout, and
// small pool files written for each test.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "app/MainWindow.h"
#include "support/FakeControls.h"
#include "support/TestFiles.h"
#include "text/Gb18030.h"

namespace cobranth::testing {

// One fake per control, named as in the layout, each with its text at start.
struct FakeMainWindow {
    FakeWindow window;
    FakeLabel 标签3{
        u"  拖动文件到相应列表打开注意文件格式，\r\n  不自动检查！    \r\n  追加和交集，\r\n"
        u"  存储方式以目标文件序列为主。"};
    FakeButton 按钮3{u"刷新"};
    FakeButton 按钮2{u"清空"};
    FakeCheckBox 选择框2;
    FakeLabel 标签1{u"类型"};
    FakeCombo 组合框1{{{u"通达信状态池_转移", 1}, {u"大智慧状态池_转移", 2}}};
    FakeLabel 标签7{u"操作方式"};
    FakeCombo 组合框操作{{{u"覆盖", 1}, {u"追加", 2}, {u"交集", 3}, {u"差集", 4}}};
    FakeButton 按钮1{u"执行"};
    FakeLabel 合并点击1{u" 来源"};
    FakeLabel 合并点击3{u"交集|差集->条件池 "};
    FakeLabel 合并点击2{u" 目标"};
    FakeList 列表框来源;
    FakeList 列表框目标;
    FakeButton 按钮4{u"交换"};
    FakeCheckBox 选择框1;
    FakeLabel 标签4{u"数量"};
    FakeLabel 标签5{u"数量"};
    FakeLabel 标签10{u"来源文件"};
    FakeLabel 标签11{u"目标文件"};
    FakeLabel 标签2{u"消息"};

    MainWindowControls controls{window,    标签3,      按钮3,      按钮2, 选择框2,   标签1,
                                组合框1,   标签7,      组合框操作, 按钮1, 合并点击1, 合并点击3,
                                合并点击2, 列表框来源, 列表框目标, 按钮4, 选择框1,   标签4,
                                标签5,     标签10,     标签11,     标签2};
};

// Everything a user could see, and both catalogues, as one readable text, so
// "nothing changed" is one comparison with a legible difference.
inline std::string describe(const FakeMainWindow& w, const Catalogues& c) {
    std::string out;
    auto label = [&](const char* name, const std::u16string& text) {
        out += name;
        out += "=" + text::utf16ToUtf8(text) + "\n";
    };
    auto list = [&](const char* name, const FakeList& l) {
        out += name;
        out += " selected=" + std::to_string(l.selected) + "\n";
        for (const std::string& line : l.lines)
            out += "  " + text::gb18030ToUtf8Lenient(line) + "\n";
    };
    auto catalogue = [&](const char* name, const PoolCatalogue& rows) {
        out += name;
        out += "\n";
        for (std::size_t k = 1; k <= rows.rowCount(); ++k)
            out += "  " + rows.row(k).poolPath + "\n";
    };
    label("label10", w.标签10.value);
    label("label11", w.标签11.value);
    label("label2", w.标签2.value);
    label("label4", w.标签4.value);
    label("label5", w.标签5.value);
    label("button1", w.按钮1.value);
    out += "enabled button1=" + std::to_string(w.按钮1.enabled) +
           " button3=" + std::to_string(w.按钮3.enabled) + "\n";
    out += "sync=" + std::to_string(w.选择框1.checked) +
           " top=" + std::to_string(w.选择框2.checked) +
           " topmost=" + std::to_string(w.window.topmost) + "\n";
    out += "format=" + std::to_string(w.组合框1.selected) +
           " operation=" + std::to_string(w.组合框操作.selected) + "\n";
    list("source list", w.列表框来源);
    list("target list", w.列表框目标);
    catalogue("source catalogue", c.source);
    catalogue("target catalogue", c.target);
    return out;
}

// Pool files. Every state pool of a 通达信 file starts with a leading element;
// member codes name the file's tag, the pool and the member ("S2.1"), so a
// merged file shows where its members came from.
inline std::string memberCode(const std::string& tag, int pool, int member) {
    return tag + std::to_string(pool) + "." + std::to_string(member);
}

inline std::string tdxFile(const std::string& tag, std::initializer_list<int> memberCounts) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root>\r\n<blocks>\r\n<cells>\r\n";
    int pool = 0;
    for (int members : memberCounts) {
        ++pool;
        xml += "<cell id=\"" + std::to_string(pool) + "\" type=\"8\" text=\"pool" +
               std::to_string(pool) + "\">\r\n<head name=\"lead\"/>\r\n";
        for (int m = 1; m <= members; ++m)
            xml += "<stk setcode=\"1\" code=\"" + memberCode(tag, pool, m) + "\"/>\r\n";
        xml += "</cell>\r\n";
    }
    return xml + "</cells>\r\n</blocks>\r\n</root>\r\n";
}

inline std::string dzhFile(const std::string& tag, std::initializer_list<int> memberCounts) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root>\r\n<cells>\r\n";
    int pool = 0;
    for (int members : memberCounts) {
        ++pool;
        xml += "<cell id=\"" + std::to_string(pool) + "\" type=\"200\" text=\"pool" +
               std::to_string(pool) + "\">\r\n";
        for (int m = 1; m <= members; ++m)
            xml += "<stk p=\"\" t=\"\" label=\"" + memberCode(tag, pool, m) + "\"/>\r\n";
        xml += "</cell>\r\n";
    }
    return xml + "</cells>\r\n</root>\r\n";
}

inline std::u16string countText(int n) {
    std::string digits = std::to_string(n);
    return u"共有 " + std::u16string(digits.begin(), digits.end()) + u" 支股票";
}

// The window's pause in a test: counts, and runs an action queued for it once,
// the way a click or drop waiting behind the work would be handled.
struct ScriptedPause {
    void operator()() {
        ++count;
        if (!next) return;
        std::function<void()> action = std::move(next);
        next = nullptr;
        action();
    }
    std::function<void()> next;
    int count = 0;
};

// Runs `action` once, at the first pause of the next load or merge.
class AtFirstPause {
public:
    AtFirstPause(ScriptedPause& pause, std::function<void()> action) : pause_(pause) {
        pause_.next = std::move(action);
        pause_.count = 0;
    }
    ~AtFirstPause() { pause_.next = nullptr; }
    AtFirstPause(const AtFirstPause&) = delete;
    AtFirstPause& operator=(const AtFirstPause&) = delete;

    int pauses() const { return pause_.count; }

private:
    ScriptedPause& pause_;
};

// A started window and a folder for its files.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() { handlers.onCreated(); }

    // Writes a pool file and gives its path as the shell would drop it.
    std::u16string poolFile(const std::string& name, const std::string& bytes) {
        return dir.write(name, bytes).u16string();
    }
    void userSelectsSource(int k) {
        w.列表框来源.userSelects(k);
        handlers.onSourceSelected();
    }
    void userSelectsTarget(int k) {
        w.列表框目标.userSelects(k);
        handlers.onTargetSelected();
    }
    void userClicksSync() {
        w.选择框1.userClicks();
        handlers.onSyncClicked();
    }
    std::string state() const { return describe(w, catalogues); }

    TempDir dir;
    FakeMainWindow w;
    Catalogues catalogues;
    ScriptedPause pauses;
    MainWindowHandlers handlers{w.controls, catalogues, Pause([this] { pauses(); })};
};

}  // namespace cobranth::testing
