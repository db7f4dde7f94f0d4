#pragma once
// The main window on Win32: builds the controls of the layout, turns window
// messages into the handlers' named events and implements WindowControl.
// It runs no message loop of its own (see MessageLoop.h), so tests can build
// it in-process and drive it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <array>

#include "app/MainWindow.h"
#include "app/win32/Layout.h"
#include "app/win32/MessageLoop.h"
#include "app/win32/Win32Controls.h"

namespace cobranth::win32 {

class MainWindow final : public WindowControl {
public:
    struct Options {
        // The program ends when its window goes; a test keeps running.
        bool quitOnDestroy = true;
    };

    explicit MainWindow(Catalogues& catalogues);
    MainWindow(Catalogues& catalogues, Options options);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window (the window-created handling runs inside) and shows
    // it. False if the window could not be created.
    bool create(int showCommand = SW_SHOWNORMAL);

    HWND hwnd() const { return hwnd_; }
    HWND control(Ctl id) const { return children_[static_cast<std::size_t>(id)]; }
    UINT dpi() const { return dpi_; }
    // The controls as the handlers see them.
    MainWindowControls& controls() { return controls_; }

    // WindowControl
    void setTopmost(bool topmost) override;
    bool isTopmost() const override;
    bool attachDropTarget(Side side) override;
    void close() override;

    // The window class every main window is registered under.
    static const wchar_t* className();

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK listProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR subclassId, DWORD_PTR refData);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    std::array<ChildControl*, kControlCount> wrappers();
    bool createChildren();
    void applyDpi(UINT dpi, bool centre);
    void onCommand(int id, int code);
    void onDrop(Side side, HDROP drop);

    Options options_;
    HWND hwnd_ = nullptr;
    HWND children_[kControlCount] = {};
    HFONT font_ = nullptr;
    HFONT instructionsFont_ = nullptr;  // 标签3: four lines in a fixed height
    UINT dpi_ = 96;
    int quietDepth_ = 0;

    Win32Label 标签3_{quietDepth_};
    Win32Button 按钮3_{quietDepth_};
    Win32Button 按钮2_{quietDepth_};
    Win32CheckBox 选择框2_{quietDepth_};
    Win32Label 标签1_{quietDepth_};
    Win32Combo 组合框1_{quietDepth_};
    Win32Label 标签7_{quietDepth_};
    Win32Combo 组合框操作_{quietDepth_};
    Win32Button 按钮1_{quietDepth_};
    Win32Label 合并点击1_{quietDepth_};
    Win32Label 合并点击3_{quietDepth_};
    Win32Label 合并点击2_{quietDepth_};
    Win32List 列表框来源_{quietDepth_};
    Win32List 列表框目标_{quietDepth_};
    Win32Button 按钮4_{quietDepth_};
    Win32CheckBox 选择框1_{quietDepth_};
    Win32Label 标签4_{quietDepth_};
    Win32Label 标签5_{quietDepth_};
    Win32Label 标签10_{quietDepth_};
    Win32Label 标签11_{quietDepth_};
    Win32Label 标签2_{quietDepth_};

    PendingEventsPause pause_;
    MainWindowControls controls_;
    MainWindowHandlers handlers_;
};

}  // namespace cobranth::win32
