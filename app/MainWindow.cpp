#include "app/MainWindow.h"
#include "app/hasXmlExtension.h"
#include "app/showMemberCount.h"

#include "app/FailureMessages.h"
#include "app/WindowSide.h"
#include "merge/copyCatalogueRow.h"
#include "merge/mergePools.h"
#include "file/existsEntry.h"
#include "pool/loadPoolCatalogue.h"

namespace cobranth {

namespace {

// Marks a load or a merge as running while it lives. The last one out carries
// out a close asked for meanwhile; it is the last thing its handler does.
class BusyScope {
public:
    BusyScope(int& depth, bool& closePending, WindowControl& window)
        : depth_(depth), closePending_(closePending), window_(window) {
        ++depth_;
    }
    ~BusyScope() {
        if (--depth_ == 0 && closePending_) window_.close();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& depth_;
    bool& closePending_;
    WindowControl& window_;
};

// A side's list and catalogue as the loader fills them: line k, then row k,
// then a pause, so the two are in step whenever other handlers run.
class SideSink final : public PoolSink {
public:
    SideSink(ListControl& list, PoolCatalogue& catalogue, const Pause& pause)
        : list_(list), catalogue_(catalogue), pause_(pause) {}
    void clear() override {
        list_.clear();
        catalogue_.clear();
    }
    void add(const std::string& displayLine, PoolRow row) override {
        list_.addLine(displayLine);
        catalogue_.append(std::move(row));
        pause_();
    }

private:
    ListControl& list_;
    PoolCatalogue& catalogue_;
    const Pause& pause_;
};

XmlError loadSide(MainWindowControls& c, Catalogues& catalogues, Side side,
                  const std::filesystem::path& file, const Pause& pause) {
    SideSink sink(windowSide(c, side).list, catalogueOf(catalogues, side), pause);
    return loadPoolCatalogue(file, sink, selectedFormat(c));
}

void reloadBothSides(MainWindowControls& c, Catalogues& catalogues, const Pause& pause) {
    c.refreshButton.setEnabled(false);
    for (Side side : {Side::Source, Side::Target}) {
        std::filesystem::path file = pathFromWindowText(windowSide(c, side).fileLabel.text());
        if (existsEntry(file)) loadSide(c, catalogues, side, file, pause);
    }
    c.refreshButton.setEnabled(true);
}

// After a selection on `from`: its count, and with sync on the same line on
// the other side (the other list may end up without a selection).
void selectedOnSide(MainWindowControls& c, const Catalogues& catalogues, Side from) {
    Side other = from == Side::Source ? Side::Target : Side::Source;
    int index = windowSide(c, from).list.selectedIndex();
    if (index < 0) return;
    showMemberCount(c, catalogues, from);
    if (!c.syncBox.isChecked()) return;
    ListControl& otherList = windowSide(c, other).list;
    otherList.setSelectedIndex(index);
    if (otherList.selectedIndex() >= 0) showMemberCount(c, catalogues, other);
}

}  // namespace

MainWindowHandlers::MainWindowHandlers(MainWindowControls& controls, Catalogues& catalogues,
                                       Pause pause)
    : c_(controls), catalogues_(catalogues), pause_(std::move(pause)) {}

// Two states are read off the busy depth and the pending close:
//   busy:   a load or merge is at work and lets events in at its pauses. A
//           command that would change a list, a catalogue or a file is
//           refused, and the user told so, so no side ends up with lines of
//           two files and no merge sees a catalogue change under it.
//           Selections and boxes still run.
//   closed: the close has been carried out (or allowed); nothing runs.
bool MainWindowHandlers::closed() const { return closePending_ && busyDepth_ == 0; }

bool MainWindowHandlers::commandAllowed() {
    // A close waiting for the work: the window is as good as gone.
    if (closePending_) return false;
    if (busyDepth_ > 0) {
        c_.messageLabel.setText(kBusyText);
        return false;
    }
    return true;
}

void MainWindowHandlers::onCreated() {
    if (closed()) return;
    c_.formatCombo.setSelectedIndex(0);
    c_.operationCombo.setSelectedIndex(0);
    // Without a drop target the window still works for nothing; no message.
    c_.window.attachDropTarget(Side::Source);
    c_.window.attachDropTarget(Side::Target);
}

void MainWindowHandlers::onSourceDrop(const std::u16string& dropped) {
    dropOnSide(Side::Source, dropped);
}

void MainWindowHandlers::onTargetDrop(const std::u16string& dropped) {
    dropOnSide(Side::Target, dropped);
}

void MainWindowHandlers::dropOnSide(Side side, const std::u16string& dropped) {
    if (!commandAllowed()) return;
    bool source = side == Side::Source;
    if (!hasXmlExtension(dropped)) {
        c_.messageLabel.setText(source ? u"来源文件不正确" : u"目标文件不正确");
        return;
    }
    BusyScope work(busyDepth_, closePending_, c_.window);
    lastRun_.reset();
    windowSide(c_, side).fileLabel.setText(dropped);
    XmlError opened = loadSide(c_, catalogues_, side, pathFromWindowText(dropped), pause_);
    // A file that opens but holds no state pool is still a good file.
    if (opened.status == XmlStatus::Ok)
        c_.messageLabel.setText(source ? u"来源文件OK" : u"目标文件OK");
    else
        c_.messageLabel.setText(openFailedMessage(side, opened));
}

void MainWindowHandlers::onFilesFromCommandLine(const std::vector<std::u16string>& paths) {
    // An empty path keeps the second in its place and opens nothing itself.
    if (paths.size() >= 1 && !paths[0].empty()) onSourceDrop(paths[0]);
    if (paths.size() >= 2 && !paths[1].empty()) onTargetDrop(paths[1]);
}

void MainWindowHandlers::onClear() {
    if (!commandAllowed()) return;
    lastRun_.reset();
    // The catalogues keep their rows until the side's next load replaces them.
    c_.sourceList.clear();
    c_.targetList.clear();
    c_.sourceFileLabel.setText(u"");
    c_.targetFileLabel.setText(u"");
}

void MainWindowHandlers::refreshLists() {
    if (!commandAllowed()) return;
    BusyScope work(busyDepth_, closePending_, c_.window);
    reloadBothSides(c_, catalogues_, pause_);
}

void MainWindowHandlers::onSourceSelected() {
    if (closed()) return;
    selectedOnSide(c_, catalogues_, Side::Source);
}

void MainWindowHandlers::onTargetSelected() {
    if (closed()) return;
    selectedOnSide(c_, catalogues_, Side::Target);
}

void MainWindowHandlers::onSyncClicked() {
    if (closed()) return;
    c_.messageLabel.setText(u"两表 格式和数量 相同时使用");
    int a = c_.sourceList.count();
    int b = c_.targetList.count();
    if (a != b || a == 0) c_.syncBox.setChecked(false);
}

void MainWindowHandlers::onTopmostClicked() {
    if (closed()) return;
    c_.window.setTopmost(c_.topmostBox.isChecked());
}

void MainWindowHandlers::onSwap() {
    if (!commandAllowed()) return;
    BusyScope work(busyDepth_, closePending_, c_.window);
    if (!existsEntry(pathFromWindowText(c_.sourceFileLabel.text()))) return;
    if (!existsEntry(pathFromWindowText(c_.targetFileLabel.text()))) return;

    // The old target is the source now: undoing into it would confuse the sides.
    lastRun_.reset();
    std::u16string oldTarget = c_.targetFileLabel.text();
    int s = c_.sourceList.selectedIndex();
    int t = c_.targetList.selectedIndex();
    c_.targetFileLabel.setText(c_.sourceFileLabel.text());
    c_.sourceFileLabel.setText(oldTarget);
    // The catalogues are rebuilt from the files, not exchanged.
    reloadBothSides(c_, catalogues_, pause_);
    c_.sourceList.setSelectedIndex(t);
    c_.targetList.setSelectedIndex(s);
    selectedOnSide(c_, catalogues_, Side::Source);
    selectedOnSide(c_, catalogues_, Side::Target);
}

void MainWindowHandlers::onExecute() {
    if (!commandAllowed()) return;
    int s = c_.sourceList.selectedIndex();
    int t = s < 0 ? -1 : c_.targetList.selectedIndex();
    if (s < 0 || t < 0) {
        c_.messageLabel.setText(u"请 选中 两个表对应项！");
        return;
    }
    BusyScope work(busyDepth_, closePending_, c_.window);
    lastRun_.reset();
    runMerge(s, t);
}

void MainWindowHandlers::runMerge(int sourceLine, int targetLine) {
    c_.executeButton.setText(u"执行中...");
    c_.executeButton.setEnabled(false);
    PoolRow sourceRow =
        copyCatalogueRow(catalogues_.source, static_cast<std::size_t>(sourceLine) + 1);
    PoolRow targetRow =
        copyCatalogueRow(catalogues_.target, static_cast<std::size_t>(targetLine) + 1);
    sourceRow.filePath = pathFromWindowText(c_.sourceFileLabel.text());
    targetRow.filePath = pathFromWindowText(c_.targetFileLabel.text());
    auto format = selectedFormat(c_);
    auto operation = static_cast<MergeOperation>(c_.operationCombo.selectedValue());

    RunUndo undo;
    undo.file = targetRow.filePath;
    MergeOptions options;
    options.pause = pause_;
    options.targetBytesBefore = &undo.bytesBefore;
    options.targetBytesWritten = &undo.bytesWritten;
    MergeReport report;
    // A run that was not carried out left the target file as it was; the user
    // must not take the unchanged count for a merge that happened. A success
    // says nothing, but takes back such a message from an earlier run.
    if (!mergePools(format, targetRow, sourceRow, operation, &report, options)) {
        c_.messageLabel.setText(executeFailedMessage(report));
    } else {
        lastRun_ = std::move(undo);
        if (isExecuteFailedMessage(c_.messageLabel.text())) c_.messageLabel.setText(u"");
    }
    selectedOnSide(c_, catalogues_, Side::Target);
    c_.executeButton.setText(u"执行");
    c_.executeButton.setEnabled(true);
}

void MainWindowHandlers::onUndo() {
    if (!commandAllowed()) return;
    if (!lastRun_) {
        c_.messageLabel.setText(u"没有可撤销的执行");
        return;
    }
    BusyScope work(busyDepth_, closePending_, c_.window);
    FileError error;
    switch (undoRun(*lastRun_, &error)) {
        case UndoOutcome::Restored:
            lastRun_.reset();
            c_.messageLabel.setText(u"已撤销上次执行");
            // The counts as the end of 执行 shows them.
            selectedOnSide(c_, catalogues_, Side::Target);
            break;
        case UndoOutcome::FileChanged:
            // Kept: the check is made again at the next Ctrl+Z.
            c_.messageLabel.setText(u"无法撤销：目标文件已被改动");
            break;
        case UndoOutcome::ReadFailed:
            c_.messageLabel.setText(u"无法撤销：" + targetReadFailureReason(error));
            break;
        case UndoOutcome::WriteFailed:
            // The file still holds the run's bytes; the chance stays for a retry.
            c_.messageLabel.setText(u"撤销失败，目标文件未改动：" + saveFailureReason(error));
            break;
    }
}

bool MainWindowHandlers::onCloseRequested() {
    // Either way nothing runs after the close; a running handler carries it
    // out when it returns.
    closePending_ = true;
    return busyDepth_ == 0;
}

bool MainWindowHandlers::busy() const { return busyDepth_ > 0; }

}  // namespace cobranth
