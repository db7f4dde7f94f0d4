#pragma once
// The main window's handlers. They see only the control interface, so they are
// the same under Win32 and in tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/FailureMessages.h"
#include "app/MainWindowControls.h"
#include "app/RunUndo.h"
#include "merge/Pause.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"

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
    MainWindowHandlers(MainWindowControls& controls, Catalogues& catalogues, Pause pause = {},
                       std::size_t undoByteLimit = kUndoByteLimit);

    void onCreated();
    // A drop of one path, or of several each followed by CR LF (the first is
    // opened alone).
    void onSourceDrop(const std::u16string& dropped);
    void onTargetDrop(const std::u16string& dropped);
    // The program's arguments: the first is opened as a drop on the source
    // list, the second as one on the target list; an empty one opens nothing,
    // any further are ignored. A path that failed is what the label says at the end.
    void onFilesFromCommandLine(const std::vector<std::u16string>& paths);
    void onClear();
    void refreshLists();
    void onSourceSelected();
    void onTargetSelected();
    void onSyncClicked();
    void onTopmostClicked();
    void onSwap();
    void onExecute();
    // Ctrl+Z: takes back the session's runs, newest first, each only while
    // its file holds what that run wrote. Ctrl+Y does a taken-back run again.
    void onUndo();
    void onRedo();

    // The user asked to close the window. True: close now. False: work is
    // running; a load ends at its next pause, a run finishes, and the window
    // is closed as soon as that work returns.
    bool onCloseRequested();
    // A load or a merge is running (its pauses let other events in).
    bool busy() const;

private:
    enum class StepDirection { Undo, Redo };
    // False, with a word to the user when work is running, if a command that
    // changes a list, a catalogue or a file must not run now.
    bool commandAllowed();
    bool closed() const;
    void say(const WindowMessage& message);
    void say(const std::u16string& text) { say(WindowMessage{text, {}}); }
    // Loads the side's file into its list and catalogue; the failure, if any.
    std::optional<WindowMessage> loadSide(Side side, const std::u16string& path);
    // The source side's load of a list of codes: one line, one row.
    std::optional<WindowMessage> loadCodeList(const std::u16string& path, PoolFormat format);
    // Opens the first path dropped and says the outcome; the failure, if any.
    std::optional<WindowMessage> dropOnSide(Side side, const std::u16string& dropped);
    // Both sides from their labels again; the failures joined, if any.
    std::optional<WindowMessage> reloadBothSides();
    // With 同步 on and lists that no longer fit it: off, and its message
    // unless a failure is what the label must say.
    void checkSyncStillFits(bool failureShown);
    void selectedOnSide(Side from);
    // The count of the side's selected line; a reason in the label when it is "?".
    bool showCount(Side side);
    // The counts as the end of 执行 shows them.
    void showCountsAfterRun();
    void runMerge(int sourceLine, int targetLine);
    void applyHistoryStep(StepDirection direction);

    MainWindowControls& controls_;
    Catalogues& catalogues_;
    Pause pause_;
    int busyDepth_ = 0;
    bool closePending_ = false;
    // The 类型 each side's list was loaded with.
    PoolFormat sourceLoadedFormat_ = PoolFormat::TdxStatePool;
    PoolFormat targetLoadedFormat_ = PoolFormat::TdxStatePool;
    // A file was chosen for the side (its label names it) and not cleared.
    // The codes of the list the source side shows, when it shows one, and
    // what its load said.
    std::optional<int> sourceListCodes_;
    WindowMessage sourceListLoaded_;
    bool sourceHasFile_ = false;
    bool targetHasFile_ = false;
    RunHistory history_;
    // The last Ctrl+Z (Ctrl+Y) found its file changed: pressed again right
    // after, it gives that step up.
    bool undoStepRefused_ = false;
    bool redoStepRefused_ = false;
};

}  // namespace cobranth
