#include "app/MainWindow.h"

#include "app/WindowSide.h"
#include "merge/copyCatalogueRow.h"
#include "merge/mergePools.h"
#include "pool/existsEntry.h"
#include "pool/loadPoolCatalogue.h"

namespace cobranth {

namespace {

constexpr const char16_t* kExecuteFailed = u"执行失败，目标文件未改动";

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

void loadSide(MainWindowControls& c, Catalogues& catalogues, Side side,
              const std::filesystem::path& file, const Pause& pause) {
    SideSink sink(windowSide(c, side).list, catalogueOf(catalogues, side), pause);
    loadPoolCatalogue(file, sink, selectedFormat(c));
}

void dropOnSide(MainWindowControls& c, Catalogues& catalogues, Side side,
                const std::u16string& dropped, const Pause& pause) {
    bool source = side == Side::Source;
    if (!hasXmlExtension(dropped)) {
        c.标签2.setText(source ? u"来源文件不正确" : u"目标文件不正确");
        return;
    }
    windowSide(c, side).fileLabel.setText(dropped);
    loadSide(c, catalogues, side, pathFromWindowText(dropped), pause);
    // Whatever the loader found: the name passed, and that is all we test.
    c.标签2.setText(source ? u"来源文件OK" : u"目标文件OK");
}

void reloadBothSides(MainWindowControls& c, Catalogues& catalogues, const Pause& pause) {
    c.按钮3.setEnabled(false);
    for (Side side : {Side::Source, Side::Target}) {
        std::filesystem::path file = pathFromWindowText(windowSide(c, side).fileLabel.text());
        if (existsEntry(file)) loadSide(c, catalogues, side, file, pause);
    }
    c.按钮3.setEnabled(true);
}

// After a selection on `from`: its count, and with sync on the same line on
// the other side (the other list may end up without a selection).
void selectedOnSide(MainWindowControls& c, const Catalogues& catalogues, Side from) {
    Side other = from == Side::Source ? Side::Target : Side::Source;
    int index = windowSide(c, from).list.selectedIndex();
    if (index < 0) return;
    showMemberCount(c, catalogues, from);
    if (!c.选择框1.isChecked()) return;
    ListControl& otherList = windowSide(c, other).list;
    otherList.setSelectedIndex(index);
    if (otherList.selectedIndex() >= 0) showMemberCount(c, catalogues, other);
}

// Two states are read off the busy depth and the pending close:
//   busy:   a load or merge is at work and lets events in at its pauses. A
//           command that would change a list, a catalogue or a file is
//           refused, so no side ends up with lines of two files and no merge
//           sees a catalogue change under it. Selections and boxes still run.
//   closed: the close has been carried out (or allowed); nothing runs.
bool commandRefused(int busyDepth, bool closePending) { return busyDepth > 0 || closePending; }
bool windowClosed(int busyDepth, bool closePending) { return closePending && busyDepth == 0; }

}  // namespace

MainWindowHandlers::MainWindowHandlers(MainWindowControls& controls, Catalogues& catalogues,
                                       Pause pause)
    : c_(controls), catalogues_(catalogues), pause_(std::move(pause)) {}

void MainWindowHandlers::onCreated() {
    if (windowClosed(busyDepth_, closePending_)) return;
    c_.组合框1.setSelectedIndex(0);
    c_.组合框操作.setSelectedIndex(0);
    // Without a drop target the window still works for nothing; no message.
    c_.window.attachDropTarget(Side::Source);
    c_.window.attachDropTarget(Side::Target);
}

void MainWindowHandlers::onSourceDrop(const std::u16string& dropped) {
    if (commandRefused(busyDepth_, closePending_)) return;
    BusyScope work(busyDepth_, closePending_, c_.window);
    dropOnSide(c_, catalogues_, Side::Source, dropped, pause_);
}

void MainWindowHandlers::onTargetDrop(const std::u16string& dropped) {
    if (commandRefused(busyDepth_, closePending_)) return;
    BusyScope work(busyDepth_, closePending_, c_.window);
    dropOnSide(c_, catalogues_, Side::Target, dropped, pause_);
}

void MainWindowHandlers::onClear() {
    if (commandRefused(busyDepth_, closePending_)) return;
    // The catalogues keep their rows until the side's next load replaces them.
    c_.列表框来源.clear();
    c_.列表框目标.clear();
    c_.标签10.setText(u"");
    c_.标签11.setText(u"");
}

void MainWindowHandlers::refreshLists() {
    if (commandRefused(busyDepth_, closePending_)) return;
    BusyScope work(busyDepth_, closePending_, c_.window);
    reloadBothSides(c_, catalogues_, pause_);
}

void MainWindowHandlers::onSourceSelected() {
    if (windowClosed(busyDepth_, closePending_)) return;
    selectedOnSide(c_, catalogues_, Side::Source);
}

void MainWindowHandlers::onTargetSelected() {
    if (windowClosed(busyDepth_, closePending_)) return;
    selectedOnSide(c_, catalogues_, Side::Target);
}

void MainWindowHandlers::onSyncClicked() {
    if (windowClosed(busyDepth_, closePending_)) return;
    c_.标签2.setText(u"两表 格式和数量 相同时使用");
    int a = c_.列表框来源.count();
    int b = c_.列表框目标.count();
    if (a != b || a == 0) c_.选择框1.setChecked(false);
}

void MainWindowHandlers::onTopmostClicked() {
    if (windowClosed(busyDepth_, closePending_)) return;
    c_.window.setTopmost(c_.选择框2.isChecked());
}

void MainWindowHandlers::onSwap() {
    if (commandRefused(busyDepth_, closePending_)) return;
    BusyScope work(busyDepth_, closePending_, c_.window);
    if (!existsEntry(pathFromWindowText(c_.标签10.text()))) return;
    if (!existsEntry(pathFromWindowText(c_.标签11.text()))) return;

    std::u16string oldTarget = c_.标签11.text();
    int s = c_.列表框来源.selectedIndex();
    int t = c_.列表框目标.selectedIndex();
    c_.标签11.setText(c_.标签10.text());
    c_.标签10.setText(oldTarget);
    // The catalogues are rebuilt from the files, not exchanged.
    reloadBothSides(c_, catalogues_, pause_);
    c_.列表框来源.setSelectedIndex(t);
    c_.列表框目标.setSelectedIndex(s);
    selectedOnSide(c_, catalogues_, Side::Source);
    selectedOnSide(c_, catalogues_, Side::Target);
}

void MainWindowHandlers::onExecute() {
    if (commandRefused(busyDepth_, closePending_)) return;
    int s = c_.列表框来源.selectedIndex();
    int t = s < 0 ? -1 : c_.列表框目标.selectedIndex();
    if (s < 0 || t < 0) {
        c_.标签2.setText(u"请 选中 两个表对应项！");
        return;
    }

    BusyScope work(busyDepth_, closePending_, c_.window);
    c_.按钮1.setText(u"执行中...");
    c_.按钮1.setEnabled(false);
    PoolRow sourceRow = copyCatalogueRow(catalogues_.source, static_cast<std::size_t>(s) + 1);
    PoolRow targetRow = copyCatalogueRow(catalogues_.target, static_cast<std::size_t>(t) + 1);
    sourceRow.filePath = pathFromWindowText(c_.标签10.text());
    targetRow.filePath = pathFromWindowText(c_.标签11.text());
    auto format = selectedFormat(c_);
    auto operation = static_cast<MergeOperation>(c_.组合框操作.selectedValue());
    // A run that was not carried out left the target file as it was; the user
    // must not take the unchanged count for a merge that happened. A success
    // says nothing, but takes back such a message from an earlier run.
    MergeOptions options;
    options.pause = pause_;
    if (!mergePools(format, targetRow, sourceRow, operation, nullptr, options)) {
        c_.标签2.setText(kExecuteFailed);
    } else if (c_.标签2.text() == kExecuteFailed) {
        c_.标签2.setText(u"");
    }
    selectedOnSide(c_, catalogues_, Side::Target);
    c_.按钮1.setText(u"执行");
    c_.按钮1.setEnabled(true);
}

bool MainWindowHandlers::onCloseRequested() {
    // Either way nothing runs after the close; a running handler carries it
    // out when it returns.
    closePending_ = true;
    return busyDepth_ == 0;
}

bool MainWindowHandlers::busy() const { return busyDepth_ > 0; }

}  // namespace cobranth
