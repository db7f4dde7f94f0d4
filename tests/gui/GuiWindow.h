/*
 * Builds the application's real window inside the test process and makes the XML files to feed it.
 * Pool lists become file bytes through the two generators, the fixture writes such files to a
 * temporary folder, and a drop on a list brings them into the window, whose texts are then read
 * back from its controls. A DpiOverride has to exist before the Gui it is meant for, because the
 * Gui's constructor already creates the window.
 */
#pragma once
// The real window built in-process for a test, and the pool files the GUI
// tests drop on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MainWindowHandlers.h"
#include "app/win32/MainWindow.h"
#include "gui/GuiTestSupport.h"
#include "support/TestFiles.h"

namespace cobranth::testing {

// One test window, without a WM_QUIT when it goes.
struct Gui {
    // Declared before `window`, which is built from it, and so destroyed after it.
    Catalogues catalogues;
    win32::MainWindow window{catalogues, win32::MainWindow::Options{false}};

    Gui() {
        bool created = window.create(SW_SHOWNORMAL);
        // Not an ASSERT, which googletest does not allow in a constructor, so the test goes on
        // after this failure.
        EXPECT_TRUE(created) << "the window could not be created (no X display?)";
        pumpFor();
    }
    HWND operator[](ControlId id) const { return window.control(id); }
    std::u16string text(ControlId id) const { return textOf(window.control(id)); }
};

// Sets COBRANTH_DPI for the windows built while it lives.
class DpiOverride {
public:
    explicit DpiOverride(const wchar_t* dpi) { SetEnvironmentVariableW(L"COBRANTH_DPI", dpi); }
    ~DpiOverride() { SetEnvironmentVariableW(L"COBRANTH_DPI", nullptr); }
};

// ---- pool files ----------------------------------------------------------------

struct Pool {
    std::string id;
    std::u16string caption;
    std::vector<std::string> codes;
};

// Texts go in unescaped, so captions and codes must hold no quote, & or <. setcode is "0" for each
// code, also for 600000.
inline std::string tdxFile(const std::vector<Pool>& pools) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root><a><cells>";
    for (const Pool& p : pools) {
        xml += "<p id=\"" + p.id + "\" type=\"8\" text=\"" + gbk(p.caption) + "\">";
        for (const std::string& code : p.codes) {
            xml += "<stk setcode=\"0\" code=\"" + code +
                   "\" indate=\"20240102\" intime=\"0930\" inprice=\"10.5\" income=\"0\" "
                   "now=\"11\" rise=\"1\" volume=\"100\"/>";
        }
        xml += "</p>";
    }
    // A pool of another kind, never listed.
    xml += "<p id=\"99\" type=\"1\" text=\"other\"/></cells></a></root>\r\n";
    return xml;
}

// Pools stand directly under cells here, and `codes` go into the label attribute.
inline std::string dzhFile(const std::vector<Pool>& pools) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb18030\"?>\r\n<root><cells>";
    for (const Pool& p : pools) {
        xml += "<p id=\"" + p.id + "\" type=\"200\" text=\"" + gbk(p.caption) + "\">";
        for (const std::string& label : p.codes) {
            xml += "<stk p=\"\" t=\"\" label=\"" + label + "\"/>";
        }
        xml += "</p>";
    }
    xml += "</cells></root>\r\n";
    return xml;
}

// The list row of a pool, such as "ID：7", a tab and "状态池 目标一". The id is widened char by char,
// which suits ASCII only.
inline std::u16string line(const std::string& id, const std::u16string& caption) {
    return u"ID：" + std::u16string(id.begin(), id.end()) + u"\t状态池 " + caption;
}

inline std::u16string pathText(const std::filesystem::path& p) { return u16(p.wstring()); }

class MainWindowWithFiles : public ::testing::Test {
protected:
    // Member order matters: the files are written through `dir`, `c` refers into `gui`, and the
    // window is gone before `dir` is.
    TempDir dir;
    Gui gui;
    MainWindowControls& c = gui.window.controls();

    std::filesystem::path source =
        dir.write("来源池.xml", tdxFile({{"1", u"短线", {"600000", "600036"}},
                                         {"2", u"观察", {"000001"}},
                                         {"3", u"长线", {}}}));
    // 目标一 shares no code with the source's 短线, so overwriting it turns 3 members into 2, with 2
    // added and 3 removed.
    std::filesystem::path target =
        dir.write("target.xml", tdxFile({{"7", u"目标一", {"000001", "000002", "000003"}},
                                         {"8", u"目标二", {}},
                                         {"9", u"目标三", {"300750"}}}));

    void dropBoth() {
        dropFiles(gui[ControlId::SourceList], {source});
        dropFiles(gui[ControlId::TargetList], {target});
    }

    // A copy of the source file named `name` two long folders down from
    // `top`, so that its path is wider than a file label.
    std::filesystem::path sourceDeepDown(const char* top, const char* name) {
        std::filesystem::path folder =
            dir.file(top) /
            std::filesystem::u8path("另一个 很长的 子文件夹 名字 用来 超出 标签 的 宽度");
        std::filesystem::create_directories(folder);
        std::filesystem::path deep = folder / std::filesystem::u8path(name);
        writeBytes(deep, readBytes(source));
        return deep;
    }
};

}  // namespace cobranth::testing
