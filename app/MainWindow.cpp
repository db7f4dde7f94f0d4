#include "app/MainWindow.h"

#include <initializer_list>

#include "app/CodeListSource.h"
#include "app/WindowSide.h"
#include "app/hasXmlExtension.h"
#include "app/poolChange.h"
#include "app/showMemberCount.h"
#include "file/existsEntry.h"
#include "merge/copyCatalogueRow.h"
#include "merge/mergePools.h"
#include "pool/loadPoolCatalogue.h"
#include "text/Gb18030.h"

namespace cobranth {

namespace {

constexpr char16_t kSyncText[] = u"两表 格式和数量 相同时使用";
constexpr char16_t kRefreshedText[] = u"已刷新";
constexpr char16_t kFailuresJoin[] = u"；";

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

std::u16string digits(long long n) {
    std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

// Pieces appended one after the other (gcc takes `literal + temporary` for an
// overlapping copy and warns).
std::u16string concat(std::initializer_list<std::u16string_view> pieces) {
    std::u16string text;
    for (std::u16string_view piece : pieces) text.append(piece.data(), piece.size());
    return text;
}

std::u16string fileNameOf(const std::filesystem::path& file) {
    return file.filename().u16string();
}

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

void MainWindowHandlers::onExecute() {
    if (!commandAllowed()) return;
    int sourceLine = controls_.sourceList.selectedIndex();
    int targetLine = sourceLine < 0 ? -1 : controls_.targetList.selectedIndex();
    if (sourceLine < 0 || targetLine < 0) {
        say(u"请 选中 两个表对应项！");
        return;
    }
    BusyScope work(busyDepth_, closePending_, controls_.window);
    runMerge(sourceLine, targetLine);
}

void MainWindowHandlers::runMerge(int sourceLine, int targetLine) {
    controls_.executeButton.setText(u"执行中...");
    controls_.executeButton.setEnabled(false);
    PoolRow sourceRow =
        copyCatalogueRow(catalogues_.source, static_cast<std::size_t>(sourceLine) + 1);
    PoolRow targetRow =
        copyCatalogueRow(catalogues_.target, static_cast<std::size_t>(targetLine) + 1);
    sourceRow.filePath = pathFromWindowText(controls_.sourceFileLabel.text());
    targetRow.filePath = pathFromWindowText(controls_.targetFileLabel.text());
    auto format = selectedFormat(controls_);
    auto operation = static_cast<MergeOperation>(controls_.operationCombo.selectedValue());

    RunStep step;
    step.file = targetRow.filePath;
    step.poolName = text::gb18030ToUtf16Lenient(targetRow.caption);
    std::string bytesWritten;
    MergeOptions options;
    options.pause = pause_;
    options.targetBytesBefore = &step.bytesToWrite;
    options.targetBytesWritten = &bytesWritten;
    MergeReport report;
    // A run that was not carried out left the target file as it was, and the
    // undo list as it was.
    bool carriedOut = false;
    std::optional<WindowMessage> outcome;
    if (isCodeListPath(controls_.sourceFileLabel.text())) {
        // The list as its file holds it now, as a pool file is read at 执行.
        FileError listError;
        switch (mergeFromCodeList(format, targetRow, controls_.sourceFileLabel.text(), operation,
                                  report, listError, options)) {
            case CodeListRunOutcome::Done:
                carriedOut = true;
                break;
            case CodeListRunOutcome::ListUnreadable:
                outcome = WindowMessage{
                    concat({kExecuteFailedText, u"：",
                            fileFailureText(Side::Source, listError.failure, FileAction::Read)}),
                    systemWords(listError.systemText)};
                break;
            case CodeListRunOutcome::NoCodes:
                outcome = WindowMessage{u"代码列表中没有可导入的代码", {}};
                break;
            case CodeListRunOutcome::NotCarriedOut:
                outcome = executeFailedMessage(report);
                break;
        }
    } else {
        carriedOut = mergePools(format, targetRow, sourceRow, operation, &report, options);
        if (!carriedOut) outcome = executeFailedMessage(report);
    }
    if (carriedOut) {
        // A list of codes has no pool to read back: its stocks are counted in
        // what the run wrote.
        PoolChange change =
            isCodeListPath(controls_.sourceFileLabel.text())
                ? poolChangeFromOutput(format, report, operation, step.bytesToWrite, bytesWritten,
                                       targetRow.poolPath)
                : poolChange(format, report, operation, step.bytesToWrite, targetRow, sourceRow);
        step.membersBefore = report.membersBefore;
        step.membersAfter = report.membersAfter;
        step.expectedHash = sha256(bytesWritten);
        bytesWritten = std::string();
        RunHistory::Recorded recorded = history_.record(std::move(step));
        std::u16string text =
            concat({u"执行完成：目标池由 ", digits(report.membersBefore), u" 支变为 ",
                    digits(report.membersAfter), u" 支（新增 ", digits(change.added), u"，移除 ",
                    digits(change.removed), u"）"});
        if (!recorded.kept) text += u"（此次执行无法撤销：文件过大）";
        if (recorded.released > 0)
            text += concat({kFailuresJoin, u"最早的 ", digits(long(recorded.released)),
                            u" 步撤销已释放"});
        outcome = WindowMessage{text, {}};
    }
    // The counts as they are now, then what the run did: the run's outcome is
    // what the label keeps.
    if (!closePending_) {
        showCountsAfterRun();
        say(*outcome);
    }
    controls_.executeButton.setText(u"执行");
    controls_.executeButton.setEnabled(true);
}

void MainWindowHandlers::showCountsAfterRun() {
    // As 执行's end: the target's line, mirrored to the source with sync on;
    // without sync the source's own line too, which may be the same file.
    selectedOnSide(Side::Target);
    if (!controls_.syncBox.isChecked() && controls_.sourceList.selectedIndex() >= 0)
        showCount(Side::Source);
}

void MainWindowHandlers::onUndo() {
    redoStepRefused_ = false;
    bool refusedBefore = undoStepRefused_;
    if (!commandAllowed()) return;
    undoStepRefused_ = refusedBefore;
    applyHistoryStep(StepDirection::Undo);
}

void MainWindowHandlers::onRedo() {
    undoStepRefused_ = false;
    bool refusedBefore = redoStepRefused_;
    if (!commandAllowed()) return;
    redoStepRefused_ = refusedBefore;
    applyHistoryStep(StepDirection::Redo);
}

void MainWindowHandlers::applyHistoryStep(StepDirection direction) {
    const bool undo = direction == StepDirection::Undo;
    bool& refused = undo ? undoStepRefused_ : redoStepRefused_;
    if (undo ? !history_.canUndo() : !history_.canRedo()) {
        refused = false;
        say(undo ? u"没有可撤销的执行" : u"没有可重做的执行");
        return;
    }
    RunStep& step = undo ? history_.nextUndo() : history_.nextRedo();
    const std::u16string name = fileNameOf(step.file);
    if (refused) {
        // The second press right after a refusal: that step is given up.
        refused = false;
        if (undo)
            history_.dropNextUndo();
        else
            history_.dropNextRedo();
        say(undo ? concat({u"已放弃这一步撤销（还可撤销 ", digits(long(history_.undoCount())),
                           u" 次）"})
                 : concat({u"已放弃这一步重做（还可重做 ", digits(long(history_.redoCount())),
                           u" 次）"}));
        return;
    }
    BusyScope work(busyDepth_, closePending_, controls_.window);
    FileError error;
    const std::u16string verb = undo ? u"撤销" : u"重做";
    switch (applyStep(step, &error)) {
        case StepOutcome::Done: {
            // Turned round by applyStep: membersAfter is what the file holds now.
            const std::u16string pool = concat({name, u" 的“", step.poolName, u"”"});
            const int members = step.membersAfter;
            if (undo) {
                history_.undone();
                say(concat({u"已撤销：", pool, u"恢复为 ", digits(members), u" 支（还可撤销 ",
                            digits(long(history_.undoCount())), u" 次）"}));
            } else {
                history_.redone();
                say(concat({u"已重做：", pool, u"为 ", digits(members), u" 支"}));
            }
            showCountsAfterRun();
            break;
        }
        case StepOutcome::FileChanged:
            refused = true;
            say(concat({u"无法", verb, u"：", name, u" 已被改动（再按 ",
                        undo ? u"Ctrl+Z" : u"Ctrl+Y", u" 放弃这一步）"}));
            break;
        case StepOutcome::ReadFailed:
            say(WindowMessage{
                concat({u"无法", verb, u"：",
                        fileFailureText(Side::Target, error.failure, FileAction::Read)}),
                systemWords(error.systemText)});
            break;
        case StepOutcome::WriteFailed:
            // The file still holds what it held; the step stays for a retry.
            say(WindowMessage{
                concat({verb, u"失败，目标文件未改动：",
                        fileFailureText(Side::Target, error.failure, FileAction::Write)}),
                systemWords(error.systemText)});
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
