#pragma once
// The main window on Win32: builds the controls of the control table, turns
// window messages into the handlers' named events and implements
// WindowControl. It runs no message loop of its own (see MessageLoop.h), so
// tests can build it in-process and drive it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <commctrl.h>
#include <shobjidl.h>

#include <chrono>

#include <string>
#include <vector>

#include "app/MainWindowHandlers.h"
#include "app/win32/Layout.h"
#include "app/win32/MessageLoop.h"
#include "app/win32/WindowClass.h"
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

    // Opens the program's arguments as drops on the source and the target
    // list would be (see MainWindowHandlers::onFilesFromCommandLine).
    void openFiles(const std::vector<std::u16string>& paths);

    HWND hwnd() const { return hwnd_; }
    HWND control(ControlId id) const { return children_[static_cast<std::size_t>(id)]; }
    // The tooltip window of the controls that have one (null if it could not be made).
    HWND tooltip() const { return tooltip_; }
    // The controls as the handlers see them.
    MainWindowControls& controls() { return controls_; }

    // WindowControl
    void setTopmost(bool topmost) override;
    bool isTopmost() const override;
    bool attachDropTarget(Side side) override;
    void close() override;
    std::u16string chooseFileToOpen(const std::vector<FileFilter>& filters) override;
    void showProgress(double fraction) override;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK listProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR subclassId, DWORD_PTR refData);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool createChildren();
    void createTooltips();
    void applyDpi(UINT dpi, bool centre);
    void onCommand(int id, int code);
    void onDrop(Side side, HDROP drop);
    void forgetChildren();
    // The loads' and merges' pause: the lists show their new lines now and
    // then, and pending events run.
    void pauseForEvents();
    // A label's or the 执行 button's tooltip asks what to show.
    void fillTooltip(NMTTDISPINFOW& info);
    // The preview the 执行 button's tooltip asked for, then the tip again.
    void runPreview();

    Options options_;
    HWND hwnd_ = nullptr;
    ChildWindows children_{};
    HWND tooltip_ = nullptr;
    HFONT font_ = nullptr;
    HFONT instructionsFont_ = nullptr;  // four lines in a fixed height
    int quietDepth_ = 0;

    Win32ControlSet wrappers_{quietDepth_};
    PendingEventsPause pause_;
    std::chrono::steady_clock::time_point listsShown_{};
    std::wstring labelTip_;  // the text a label's tooltip is showing
    bool previewPosted_ = false;
    // The taskbar button's progress; null where the system has none.
    ITaskbarList3* taskbar_ = nullptr;
    bool comStarted_ = false;
    MainWindowControls controls_;
    WindowModel model_;
    MainWindowHandlers handlers_;
};

}  // namespace cobranth::win32
