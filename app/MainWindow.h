#pragma once
// The main window's handlers. They see only the control interface, so they are
// the same under Win32 and in tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MainWindowControls.h"
#include "app/RunUndo.h"
#include "merge/Pause.h"
#include "pool/PoolCatalogue.h"

namespace cobranth {

// The program-wide tables, one per side, alive for the whole run.
struct Catalogues {
    PoolCatalogue source;
    PoolCatalogue target;
};

class MainWindowHandlers {
public:
    // `pause` lets pending window events run; loads and merges call it once
    // per pool listed and per member read or copied.
    MainWindowHandlers(MainWindowControls& controls, Catalogues& catalogues, Pause pause = {});

    void onCreated();
    void onSourceDrop(const std::u16string& dropped);
    void onTargetDrop(const std::u16string& dropped);
    // The program's arguments: the first is opened as a drop on the source
    // list, the second as one on the target list; an empty one opens nothing,
    // any further are ignored.
    void onFilesFromCommandLine(const std::vector<std::u16string>& paths);
    void onClear();
    void refreshLists();
    void onSourceSelected();
    void onTargetSelected();
    void onSyncClicked();
    void onTopmostClicked();
    void onSwap();
    void onExecute();
    // Ctrl+Z: takes back the last successful 执行, if the target file still
    // holds what that run wrote. 执行, 清空, a loading drop and 交换 end the chance.
    void onUndo();

    // The user asked to close the window. True: close now. False: work is
    // running; the window is closed as soon as that work returns.
    bool onCloseRequested();
    // A load or a merge is running (its pauses let other events in).
    bool busy() const;

private:
    // False, with a word to the user when work is running, if a command that
    // changes a list, a catalogue or a file must not run now.
    bool commandAllowed();
    bool closed() const;
    void dropOnSide(Side side, const std::u16string& dropped);
    void runMerge(int sourceLine, int targetLine);

    MainWindowControls& c_;
    Catalogues& catalogues_;
    Pause pause_;
    int busyDepth_ = 0;
    bool closePending_ = false;
    std::optional<RunUndo> lastRun_;
};

}  // namespace cobranth
