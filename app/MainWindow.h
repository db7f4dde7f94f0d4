#pragma once
// The main window's handlers. They see only the control interface, so they are
// the same under Win32 and in tests.
#include <string>
#include <string_view>

#include "app/Controls.h"
#include "pool/Pause.h"
#include "pool/PoolCatalogue.h"

namespace cobranth {

// The program-wide tables, one per side, alive for the whole run.
struct Catalogues {
    PoolCatalogue source;
    PoolCatalogue target;
};

// Every control of the window, by its name in the layout.
struct MainWindowControls {
    WindowControl& window;
    LabelControl& 标签3;       // instructions
    ButtonControl& 按钮3;      // 刷新 Refresh
    ButtonControl& 按钮2;      // 清空 Clear
    CheckBoxControl& 选择框2;  // 窗口置顶 on top
    LabelControl& 标签1;       // 类型
    ComboControl& 组合框1;     // format
    LabelControl& 标签7;       // 操作方式
    ComboControl& 组合框操作;  // operation
    ButtonControl& 按钮1;      // 执行 Execute
    LabelControl& 合并点击1;   // source heading
    LabelControl& 合并点击3;   // intersection/difference hint
    LabelControl& 合并点击2;   // target heading
    ListControl& 列表框来源;   // source list
    ListControl& 列表框目标;   // target list
    ButtonControl& 按钮4;      // 交换 Swap
    CheckBoxControl& 选择框1;  // 同步 sync
    LabelControl& 标签4;       // source count
    LabelControl& 标签5;       // target count
    LabelControl& 标签10;      // source file path
    LabelControl& 标签11;      // target file path
    LabelControl& 标签2;       // messages
};

// Whether a dropped text names a file with the extension xml in any letter case.
bool hasXmlExtension(std::u16string_view text);

// Writes "共有 N 支股票" for the side's selected pool into its count label.
// Requires a selected line on that side.
void showMemberCount(MainWindowControls& controls, const Catalogues& catalogues, Side side);

class MainWindowHandlers {
public:
    // `pause` lets pending window events run; loads and merges call it once
    // per pool listed and per member read or copied.
    MainWindowHandlers(MainWindowControls& controls, Catalogues& catalogues, Pause pause = {});

    void onCreated();
    void onSourceDrop(const std::u16string& dropped);
    void onTargetDrop(const std::u16string& dropped);
    void onClear();
    void refreshLists();
    void onSourceSelected();
    void onTargetSelected();
    void onSyncClicked();
    void onTopmostClicked();
    void onSwap();
    void onExecute();

    // The user asked to close the window. True: close now. False: work is
    // running; the window is closed as soon as that work returns.
    bool onCloseRequested();
    // A load or a merge is running (its pauses let other events in).
    bool busy() const;

private:
    MainWindowControls& c_;
    Catalogues& catalogues_;
    Pause pause_;
    int busyDepth_ = 0;
    bool closePending_ = false;
};

}  // namespace cobranth
