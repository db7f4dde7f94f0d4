#include "app/MainWindowHandlers.h"

#include "app/BusyScope.h"
#include "app/CodeListSource.h"
#include "app/MessageText.h"
#include "app/WindowSide.h"
#include "app/hasXmlExtension.h"
#include "app/showMemberCount.h"
#include "file/existsEntry.h"
#include "pool/loadPoolCatalogue.h"

namespace cobranth {

namespace {

constexpr char16_t kSyncText[] = u"两表 格式和数量 相同时使用";
constexpr char16_t kRefreshedText[] = u"已刷新";

// A side's list and catalogue as the loader fills them: line k, then row k,
// then a pause, so the two are in step whenever other handlers run. Once the
// window is to close, the rest of the load is let go without a line or a
// pause, and the side is left empty.
class SideSink final : public PoolSink {
public:
    SideSink(ListControl& list, PoolCatalogue& catalogue, const Pause& pause,
             const bool& closePending)
        : list_(list), catalogue_(catalogue), pause_(pause), closePending_(closePending) {}
    ~SideSink() override {
        if (closePending_) {
            list_.clear();
            catalogue_.clear();
        }
        list_.showAddedLines();
    }
    SideSink(const SideSink&) = delete;
    SideSink& operator=(const SideSink&) = delete;

    void clear() override {
        list_.clear();
        catalogue_.clear();
    }
    void add(const std::string& displayLine, PoolRow row) override {
        if (closePending_) return;
        list_.addLine(displayLine);
        catalogue_.append(std::move(row));
        pause_();
    }

private:
    ListControl& list_;
    PoolCatalogue& catalogue_;
    const Pause& pause_;
    const bool& closePending_;
};

Side otherSide(Side side) { return side == Side::Source ? Side::Target : Side::Source; }

// The first of several dropped paths (each followed by CR LF), or the one.
std::u16string firstDroppedPath(const std::u16string& dropped, bool& several) {
    std::size_t end = dropped.find(u"\r\n");
    several = end != std::u16string::npos && end + 2 < dropped.size();
    return end == std::u16string::npos ? dropped : dropped.substr(0, end);
}

bool endsWith(const std::u16string& text, std::u16string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(),
                                                      tail.data(), tail.size()) == 0;
}

// Messages a successful reload makes untrue: a reason that asks for one, a
// file failure (or failures joined) that a load now disproves.
bool reloadMakesUntrue(const std::u16string& message) {
    if (endsWith(message, u"请刷新")) return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = message.find(kFailuresJoin, start);
        std::u16string part = message.substr(start, end == std::u16string::npos ? end : end - start);
        if (!isOpenFailedMessage(Side::Source, part) && !isOpenFailedMessage(Side::Target, part))
            return false;
        if (end == std::u16string::npos) return true;
        start = end + 1;
    }
}

void joinFailure(std::optional<WindowMessage>& all, const WindowMessage& one) {
    if (!all) {
        all = one;
        return;
    }
    all->text += kFailuresJoin + one.text;
    if (!one.detail.empty())
        all->detail += (all->detail.empty() ? u"" : u"\n") + one.detail;
}

}  // namespace

MainWindowHandlers::MainWindowHandlers(MainWindowControls& controls, Catalogues& catalogues,
                                       Pause pause, std::size_t undoByteLimit)
    : controls_(controls),
      catalogues_(catalogues),
      pause_(std::move(pause)),
      history_(undoByteLimit) {}

// Two states are read off the busy depth and the pending close:
//   busy:   a load or merge is at work and lets events in at its pauses. A
//           command that would change a list, a catalogue or a file is
//           refused, and the user told so, so no side ends up with lines of
//           two files and no merge sees a catalogue change under it.
//           Selections and boxes still run.
//   closed: the close has been carried out (or allowed); nothing runs.
bool MainWindowHandlers::closed() const { return closePending_ && busyDepth_ == 0; }

bool MainWindowHandlers::commandAllowed() {
    undoStepRefused_ = false;
    redoStepRefused_ = false;
    // A close waiting for the work: the window is as good as gone.
    if (closePending_) return false;
    if (busyDepth_ > 0) {
        say(kBusyText);
        return false;
    }
    return true;
}

void MainWindowHandlers::say(const WindowMessage& message) {
    controls_.messageLabel.setText(message.text);
    controls_.messageLabel.setDetail(message.detail);
}

void MainWindowHandlers::onCreated() {
    if (closed()) return;
    controls_.formatCombo.setSelectedIndex(0);
    controls_.operationCombo.setSelectedIndex(0);
    sourceLoadedFormat_ = targetLoadedFormat_ = selectedFormat(controls_);
    // Without a drop target the window still works for nothing; no message.
    controls_.window.attachDropTarget(Side::Source);
    controls_.window.attachDropTarget(Side::Target);
}

std::optional<WindowMessage> MainWindowHandlers::loadSide(Side side, const std::u16string& path) {
    PoolFormat format = selectedFormat(controls_);
    (side == Side::Source ? sourceLoadedFormat_ : targetLoadedFormat_) = format;
    if (side == Side::Source) {
        sourceListCodes_.reset();
        if (isCodeListPath(path)) return loadCodeList(path, format);
    }
    XmlError opened;
    {
        SideSink sink(windowSide(controls_, side).list, catalogueOf(catalogues_, side), pause_,
                      closePending_);
        opened = loadPoolCatalogue(pathFromWindowText(path), sink, format);
    }
    // A file that opens but holds no state pool is still a good file.
    if (opened.status == XmlStatus::Ok) return std::nullopt;
    return openFailedMessage(side, opened);
}

std::optional<WindowMessage> MainWindowHandlers::loadCodeList(const std::u16string& path,
                                                              PoolFormat format) {
    ListControl& list = controls_.sourceList;
    list.clear();
    catalogues_.source.clear();
    CodeList codes;
    FileError error;
    if (!readCodeListSource(path, format, codes, error)) {
        XmlError opened;
        opened.status = statusOfFileFailure(error.failure, false);
        opened.systemText = error.systemText;
        // The file layer's kind, so a held list reads as a held pool file does.
        opened.fileFailure = error.failure;
        return openFailedMessage(Side::Source, opened);
    }
    // One line, and its row so that line k still has row k.
    list.addLine(codeListLine(path, codes));
    catalogues_.source.append(codeListRow(path));
    list.showAddedLines();
    sourceListCodes_ = static_cast<int>(codes.codes.size());
    sourceListLoaded_ = WindowMessage{codeListLoadedText(codes), skippedLinesText(codes)};
    controls_.sourceCountLabel.setText(codeCountText(*sourceListCodes_));
    return std::nullopt;
}

void MainWindowHandlers::onSourceDrop(const std::u16string& dropped) {
    if (!commandAllowed()) return;
    BusyScope work(busyDepth_, closePending_, controls_.window);
    std::optional<WindowMessage> failed = dropOnSide(Side::Source, dropped);
    checkSyncStillFits(failed.has_value());
}

void MainWindowHandlers::onTargetDrop(const std::u16string& dropped) {
    if (!commandAllowed()) return;
    BusyScope work(busyDepth_, closePending_, controls_.window);
    std::optional<WindowMessage> failed = dropOnSide(Side::Target, dropped);
    checkSyncStillFits(failed.has_value());
}

std::optional<WindowMessage> MainWindowHandlers::dropOnSide(Side side,
                                                            const std::u16string& dropped) {
    bool source = side == Side::Source;
    bool several = false;
    std::u16string path = firstDroppedPath(dropped, several);
    const std::u16string onlyFirst = several ? u"（只打开了第一个文件）" : u"";
    if (!hasXmlExtension(path) && !(source && isCodeListPath(path))) {
        WindowMessage refused{concat({source ? u"来源文件不正确" : u"目标文件不正确", onlyFirst}),
                              {}};
        say(refused);
        return refused;
    }
    windowSide(controls_, side).fileLabel.setText(path);
    (source ? sourceHasFile_ : targetHasFile_) = true;
    std::optional<WindowMessage> failed = loadSide(side, path);
    if (failed) {
        failed->text += onlyFirst;
        say(*failed);
    } else if (source && sourceListCodes_) {
        say(WindowMessage{sourceListLoaded_.text + onlyFirst, sourceListLoaded_.detail});
    } else {
        say(concat({source ? u"来源文件OK" : u"目标文件OK", onlyFirst}));
    }
    return failed;
}

void MainWindowHandlers::onFilesFromCommandLine(const std::vector<std::u16string>& paths) {
    if (!commandAllowed()) return;
    BusyScope work(busyDepth_, closePending_, controls_.window);
    std::optional<WindowMessage> failures;
    // An empty path keeps the second in its place and opens nothing itself.
    if (paths.size() >= 1 && !paths[0].empty()) {
        if (auto failed = dropOnSide(Side::Source, paths[0])) joinFailure(failures, *failed);
    }
    if (paths.size() >= 2 && !paths[1].empty() && !closePending_) {
        if (auto failed = dropOnSide(Side::Target, paths[1])) joinFailure(failures, *failed);
    }
    // The second file's "OK" must not hide that the first did not open.
    if (failures) say(*failures);
    checkSyncStillFits(failures.has_value());
}

void MainWindowHandlers::onClear() {
    if (!commandAllowed()) return;
    // The catalogues keep their rows until the side's next load replaces
    // them; the undo list is about files and stays.
    controls_.sourceList.clear();
    controls_.targetList.clear();
    controls_.sourceFileLabel.setText(u"");
    controls_.targetFileLabel.setText(u"");
    sourceHasFile_ = targetHasFile_ = false;
    sourceListCodes_.reset();
    checkSyncStillFits(false);
}

std::optional<WindowMessage> MainWindowHandlers::reloadBothSides() {
    controls_.refreshButton.setEnabled(false);
    std::optional<WindowMessage> failures;
    for (Side side : {Side::Source, Side::Target}) {
        if (closePending_) break;
        std::u16string path = windowSide(controls_, side).fileLabel.text();
        // A chosen file that went is reported; a side without one is skipped.
        bool chosen = side == Side::Source ? sourceHasFile_ : targetHasFile_;
        if (!chosen && !existsEntry(pathFromWindowText(path))) continue;
        if (auto failed = loadSide(side, path)) joinFailure(failures, *failed);
    }
    controls_.refreshButton.setEnabled(true);
    return failures;
}

void MainWindowHandlers::refreshLists() {
    if (!commandAllowed()) return;
    BusyScope work(busyDepth_, closePending_, controls_.window);
    std::optional<WindowMessage> failures = reloadBothSides();
    if (failures)
        say(*failures);
    else if (reloadMakesUntrue(controls_.messageLabel.text()))
        say(kRefreshedText);
    else if (sourceListCodes_ && isCodeListLoadedText(controls_.messageLabel.text()))
        say(sourceListLoaded_);  // the list as read now, not as it was at its drop
    checkSyncStillFits(failures.has_value());
}

void MainWindowHandlers::checkSyncStillFits(bool failureShown) {
    if (closePending_ || !controls_.syncBox.isChecked()) return;
    int sourceLines = controls_.sourceList.count();
    int targetLines = controls_.targetList.count();
    if (sourceLines == targetLines && sourceLines > 0) return;
    controls_.syncBox.setChecked(false);
    if (!failureShown) say(kSyncText);
}

bool MainWindowHandlers::showCount(Side side) {
    using Outcome = MemberCountShown::Outcome;
    // A list's one line counts its codes, as read at its load.
    if (side == Side::Source && sourceListCodes_) {
        if (controls_.sourceList.selectedIndex() >= 0)
            controls_.sourceCountLabel.setText(codeCountText(*sourceListCodes_));
        return true;
    }
    PoolFormat loaded = side == Side::Source ? sourceLoadedFormat_ : targetLoadedFormat_;
    MemberCountShown shown = showMemberCount(controls_, catalogues_, side, loaded);
    switch (shown.outcome) {
        case Outcome::Shown:
        case Outcome::NoLine:
            return true;
        case Outcome::PoolChanged:
            say(poolChangedText(side));
            return false;
        case Outcome::FormatChanged:
            say(formatChangedText());
            return false;
        case Outcome::FileUnreadable:
            say(openFailedMessage(side, shown.error));
            return false;
    }
    return true;
}

// After a selection on `from`: its count, and with sync on the same line on
// the other side (the other list may end up without a selection).
void MainWindowHandlers::selectedOnSide(Side from) {
    ListControl& fromList = windowSide(controls_, from).list;
    int index = fromList.selectedIndex();
    if (index < 0) return;
    showCount(from);
    if (!controls_.syncBox.isChecked()) return;
    ListControl& otherList = windowSide(controls_, otherSide(from)).list;
    otherList.setSelectedIndex(index);
    if (otherList.selectedIndex() >= 0) showCount(otherSide(from));
}

void MainWindowHandlers::onSourceSelected() {
    undoStepRefused_ = redoStepRefused_ = false;
    if (closed()) return;
    selectedOnSide(Side::Source);
}

void MainWindowHandlers::onTargetSelected() {
    undoStepRefused_ = redoStepRefused_ = false;
    if (closed()) return;
    selectedOnSide(Side::Target);
}

void MainWindowHandlers::onSyncClicked() {
    undoStepRefused_ = redoStepRefused_ = false;
    if (closed()) return;
    say(kSyncText);
    int sourceLines = controls_.sourceList.count();
    int targetLines = controls_.targetList.count();
    if (sourceLines != targetLines || sourceLines == 0) controls_.syncBox.setChecked(false);
}

void MainWindowHandlers::onTopmostClicked() {
    if (closed()) return;
    controls_.window.setTopmost(controls_.topmostBox.isChecked());
}

void MainWindowHandlers::onSwap() {
    if (!commandAllowed()) return;
    // A list cannot take a run's result: nothing is exchanged.
    if (sourceHasFile_ && isCodeListPath(controls_.sourceFileLabel.text())) {
        say(u"代码列表不能作为目标");
        return;
    }
    BusyScope work(busyDepth_, closePending_, controls_.window);
    if (!existsEntry(pathFromWindowText(controls_.sourceFileLabel.text()))) return;
    if (!existsEntry(pathFromWindowText(controls_.targetFileLabel.text()))) return;

    std::u16string oldTarget = controls_.targetFileLabel.text();
    int sourceLine = controls_.sourceList.selectedIndex();
    int targetLine = controls_.targetList.selectedIndex();
    controls_.targetFileLabel.setText(controls_.sourceFileLabel.text());
    controls_.sourceFileLabel.setText(oldTarget);
    std::swap(sourceHasFile_, targetHasFile_);
    // The catalogues are rebuilt from the files, not exchanged.
    std::optional<WindowMessage> failures = reloadBothSides();
    if (failures)
        say(*failures);
    else if (reloadMakesUntrue(controls_.messageLabel.text()))
        say(kRefreshedText);
    if (closePending_) return;
    controls_.sourceList.setSelectedIndex(targetLine);
    controls_.targetList.setSelectedIndex(sourceLine);
    selectedOnSide(Side::Source);
    selectedOnSide(Side::Target);
    checkSyncStillFits(failures.has_value());
}

bool MainWindowHandlers::onCloseRequested() {
    // Either way nothing runs after the close; a running handler carries it
    // out when it returns.
    closePending_ = true;
    return busyDepth_ == 0;
}

bool MainWindowHandlers::busy() const { return busyDepth_ > 0; }

}  // namespace cobranth
