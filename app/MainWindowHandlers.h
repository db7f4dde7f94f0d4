#pragma once
// The main window's handlers. They see only the control interface and the
// window's model, so they are the same under Win32 and in tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Catalogues.h"
#include "app/FailureMessages.h"
#include "app/MainWindowControls.h"
#include "app/RunUndo.h"
#include "app/WindowModel.h"
#include "merge/Pause.h"
#include "merge/mergePools.h"
#include "pool/PoolCatalogue.h"
#include "pool/PoolFormat.h"

namespace cobranth {

class MainWindowHandlers {
public:
    // `pause` lets pending window events run; loads and merges call it once
    // per pool listed and per member read or copied. `model` is the window's
    // state; the handlers are its only writer.
    MainWindowHandlers(MainWindowControls& controls, Catalogues& catalogues, WindowModel& model,
                       Pause pause = {}, std::size_t undoByteLimit = kUndoByteLimit);

    void onCreated();
    // A drop of one path, or of several each followed by CR LF (the first is
    // opened alone).
    void onSourceDrop(const std::u16string& dropped);
    void onTargetDrop(const std::u16string& dropped);
    // The program's arguments: the first is opened as a drop on the source
    // list, the second as one on the target list; an empty one opens nothing,
    // any further are ignored. A path that failed is what the label says at the end.
    void onFilesFromCommandLine(const std::vector<std::u16string>& paths);
    // A list got the keyboard focus: Ctrl+O opens a file for it.
    void onListFocused(Side side);
    // Ctrl+O: the system's open dialog for the list that last had the focus;
    // the file chosen is taken as a drop on that list.
    void onOpenKey();
    // A double-click on a list: on one with no lines, as Ctrl+O for it.
    void onListDoubleClicked(Side side);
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

    // The 执行 button's tooltip is about to show: its text. The first line is
    // what the run would do when both sides have a selected pool: the preview
    // last computed if nothing it depends on changed since, else "计算中"
    // and previewNeeded() is true until runPreview() has run.
    std::u16string executeTooltip();
    bool previewNeeded() const;
    // The dry run behind the preview. It is not work: commands still run in
    // its pauses, and any of them ends it there.
    void runPreview();

    // The user asked to close the window. True: close now. False: work is
    // running; a load ends at its next pause, a run finishes, and the window
    // is closed as soon as that work returns.
    bool onCloseRequested();
    // The system asks whether the session may end: not while a run writes.
    bool sessionMayEnd() const { return !model_.running(); }

private:
    enum class StepDirection { Undo, Redo };
    // Work in progress while it lives: the model's one work state, and its
    // end. A close asked meanwhile is carried out as the last thing the
    // handler does.
    class WorkScope {
    public:
        WorkScope(MainWindowHandlers& handlers, WorkState state) : handlers_(handlers) {
            handlers_.model_.work = state;
            handlers_.model_.progress = WorkProgress{};
        }
        ~WorkScope() {
            WindowModel& model = handlers_.model_;
            handlers_.controls_.window.showProgress(-1);
            if (model.work == WorkState::Closing || model.work == WorkState::ClosingAfterRun) {
                model.work = WorkState::Closed;
                handlers_.controls_.window.close();
            } else {
                model.work = WorkState::Idle;
            }
        }
        WorkScope(const WorkScope&) = delete;
        WorkScope& operator=(const WorkScope&) = delete;

    private:
        MainWindowHandlers& handlers_;
    };
    // What the preview depends on, to tell whether it still holds.
    struct PreviewKey {
        int sourceLine = -1, targetLine = -1, format = -1, operation = -1;
        std::uintmax_t sourceSize = 0, targetSize = 0;
        std::int64_t sourceTime = 0, targetTime = 0;
        std::uint64_t loads = 0;
        bool operator==(const PreviewKey& o) const;
    };

    // False, with a word to the user when work is running, if a command that
    // changes a list, a catalogue or a file must not run now. Ends a preview.
    bool commandAllowed();
    bool closed() const { return model_.work == WorkState::Closed; }
    void say(const WindowMessage& message, MessageKind kind = MessageKind::Other);
    void say(const std::u16string& text, MessageKind kind = MessageKind::Other) {
        say(WindowMessage{text, {}}, kind);
    }
    // The model's file for the side, into its label.
    void setSideFile(Side side, const std::u16string& path, SideKind kind);
    // Line k of the side's list selected, in the model and the list alike,
    // under the selection contract.
    void selectLine(Side side, int k);
    // The 类型 item of that value selected, raising no event.
    void selectTypeValue(int value);
    // The side's list emptied.
    void clearList(Side side);
    // The pause of work: shows how far it is, then lets events in.
    void workPause();
    void showProgress();
    // Loads the side's file into its list and catalogue; the failure, if any.
    std::optional<WindowMessage> loadSide(Side side);
    // The source side's load of a list of codes: one line, one row.
    std::optional<WindowMessage> loadCodeList(const std::u16string& path, PoolFormat format);
    // The target side's load of a 自选股 block: one line, one row.
    std::optional<WindowMessage> loadBlock(const std::u16string& path);
    // The block's line and count as its file holds it now, the line's
    // selection kept; false, with the reason said, when it cannot be read.
    bool showBlockAsRead();
    // Opens the first path dropped and says the outcome; the failure, if any.
    std::optional<WindowMessage> dropOnSide(Side side, const std::u16string& dropped);
    void openWithDialog(Side side);
    // Both sides from their files again; the failures joined, if any.
    std::optional<WindowMessage> reloadBothSides();
    // After a reload of both sides: its failures, or what was said before
    // it unless the reload made that untrue.
    void sayAfterReload(const std::optional<WindowMessage>& failures, const WindowMessage& before,
                        MessageKind kindBefore);
    // With 同步 on and lists that no longer fit it: off, and its message
    // unless a failure is what the label must say.
    void checkSyncStillFits(bool failureShown);
    void selectedOnSide(Side from);
    // The count of the side's selected line; a reason in the label when it is "?".
    bool showCount(Side side);
    // The counts as the end of 执行 shows them.
    void showCountsAfterRun();
    // The request of 执行 for the selected lines.
    MergeRequest mergeRequest(int sourceLine, int targetLine) const;
    void runMerge(int sourceLine, int targetLine);
    // The source's list line and count as a run read the list.
    void showListAsRead(std::size_t codes);
    void applyHistoryStep(StepDirection direction);
    PreviewKey previewKey() const;

    MainWindowControls& controls_;
    Catalogues& catalogues_;
    WindowModel& model_;
    Pause pause_;
    RunHistory history_;
    // The last Ctrl+Z (Ctrl+Y) found its file changed or gone: pressed again
    // right after, it looks again and gives that step up unless it now fits.
    bool undoStepRefused_ = false;
    bool redoStepRefused_ = false;
    // The list Ctrl+O opens a file for.
    Side focusedList_ = Side::Source;
    // Loads so far: a load changes the rows a preview was made from.
    std::uint64_t loads_ = 0;
    // The preview: its first line and what it was computed for.
    std::optional<PreviewKey> previewFor_;
    std::u16string previewLine_;
    bool previewing_ = false;
    bool previewStop_ = false;
    // The percentage the message shows, so a pause that changes nothing
    // costs no text.
    int shownPercent_ = -1;
};

}  // namespace cobranth
