#include "app/MainWindowHandlers.h"

#include <algorithm>

#include "app/BlockTargetSide.h"
#include "app/CodeListSource.h"
#include "app/MessageText.h"
#include "app/WindowSide.h"
#include "app/hasXmlExtension.h"
#include "app/showMemberCount.h"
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
             const WindowModel& model, SideModel& side)
        : list_(list), catalogue_(catalogue), pause_(pause), model_(model), side_(side) {}
    ~SideSink() override {
        if (model_.closing()) clear();
        list_.showAddedLines();
    }
    SideSink(const SideSink&) = delete;
    SideSink& operator=(const SideSink&) = delete;

    void clear() override {
        list_.clear();
        catalogue_.clear();
        side_.lines = 0;
        side_.selected = -1;
    }
    void add(const std::string& displayLine, PoolRow row) override {
        if (model_.closing()) return;
        list_.addLine(displayLine);
        catalogue_.append(std::move(row));
        ++side_.lines;
        pause_();
    }

private:
    ListControl& list_;
    PoolCatalogue& catalogue_;
    const Pause& pause_;
    const WindowModel& model_;
    SideModel& side_;
};

// Only counts the pools a load will list, so its progress has a whole.
class CountingSink final : public PoolSink {
public:
    void clear() override { pools = 0; }
    void add(const std::string&, PoolRow) override { ++pools; }
    std::size_t pools = 0;
};

const char16_t* programName(PoolFormat format) {
    return format == PoolFormat::DzhStatePool ? u"大智慧" : u"通达信";
}

// A file that opened, with no state pool of the format it is read as but some
// of the other: most likely the wrong 类型 was chosen.
std::u16string otherFormatHint(Side side, PoolFormat format) {
    return concat({side == Side::Source ? u"来源文件OK" : u"目标文件OK", u"，但里面没有",
                   programName(format), u"状态池（它像是", programName(otherFormat(format)),
                   u"的文件，请改选“类型”）"});
}

Side otherSide(Side side) { return side == Side::Source ? Side::Target : Side::Source; }

// The paths of a drop: one, or several each followed by CR LF.
std::vector<std::u16string> droppedPaths(const std::u16string& dropped) {
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = dropped.find(u"\r\n", start);
        if (end == std::u16string::npos) {
            if (start < dropped.size() || paths.empty()) paths.push_back(dropped.substr(start));
            return paths;
        }
        paths.push_back(dropped.substr(start, end - start));
        start = end + 2;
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

bool MainWindowHandlers::PreviewKey::operator==(const PreviewKey& o) const {
    return sourceLine == o.sourceLine && targetLine == o.targetLine && format == o.format &&
           operation == o.operation && sourceSize == o.sourceSize &&
           targetSize == o.targetSize && sourceTime == o.sourceTime &&
           targetTime == o.targetTime && loads == o.loads;
}

MainWindowHandlers::MainWindowHandlers(MainWindowControls& controls, Catalogues& catalogues,
                                       WindowModel& model, Pause pause,
                                       std::size_t undoByteLimit)
    : controls_(controls),
      catalogues_(catalogues),
      model_(model),
      pause_(std::move(pause)),
      history_(undoByteLimit) {}

// The model's work state decides:
//   busy:    a load or a run is at work and lets events in at its pauses. A
//            command that would change a list, a catalogue or a file is
//            refused, and the user told so, so no side ends up with lines of
//            two files and no merge sees a catalogue change under it.
//            Selections and boxes still run.
//   closing: the close waits for the work; nothing else is taken.
//   closed:  the close has been carried out (or allowed); nothing runs.
bool MainWindowHandlers::commandAllowed() {
    undoStepRefused_ = false;
    redoStepRefused_ = false;
    // A preview gives way to any command.
    if (previewing_) previewStop_ = true;
    if (model_.closing()) return false;
    if (model_.busy()) {
        say(kBusyText);
        return false;
    }
    return true;
}

void MainWindowHandlers::say(const WindowMessage& message, MessageKind kind) {
    model_.message = message.text;
    model_.messageDetail = message.detail;
    model_.messageKind = kind;
    controls_.messageLabel.setText(message.text);
    controls_.messageLabel.setDetail(message.detail);
}

void MainWindowHandlers::setSideFile(Side side, const std::u16string& path, SideKind kind) {
    SideModel& model = model_.side(side);
    model.file = path;
    model.kind = kind;
    windowSide(controls_, side).fileLabel.setText(path);
}

void MainWindowHandlers::selectLine(Side side, int k) {
    SideModel& model = model_.side(side);
    windowSide(controls_, side).list.setSelectedIndex(k);
    model.selected = k < 0 || model.lines == 0 ? -1 : std::min(k, model.lines - 1);
}

void MainWindowHandlers::selectTypeValue(int value) {
    const ComboItems items = controlSpec(ControlId::FormatCombo).items;
    for (std::size_t k = 0; k < items.count; ++k) {
        if (items.first[k].value != value) continue;
        if (controls_.formatCombo.selectedIndex() != int(k))
            controls_.formatCombo.setSelectedIndex(int(k));
        return;
    }
}

void MainWindowHandlers::clearList(Side side) {
    windowSide(controls_, side).list.clear();
    model_.side(side).lines = 0;
    model_.side(side).selected = -1;
}

void MainWindowHandlers::showProgress() {
    // A word said during the work (a refusal, a count's reason) stays.
    if (model_.messageKind != MessageKind::Progress) return;
    const char16_t* doing = nullptr;
    switch (model_.work) {
        case WorkState::LoadingSource:
            doing = u"正在读取来源文件…（";
            break;
        case WorkState::LoadingTarget:
            doing = u"正在读取目标文件…（";
            break;
        case WorkState::Running:
            doing = u"正在执行…（";
            break;
        default:
            return;
    }
    const double fraction = model_.progress.fraction();
    const int percent = static_cast<int>(fraction * 100);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    controls_.window.showProgress(fraction);
    say(concat({doing, digits(percent), u"%）"}), MessageKind::Progress);
}

void MainWindowHandlers::workPause() {
    showProgress();
    pause_();
}

void MainWindowHandlers::onCreated() {
    if (closed()) return;
    controls_.formatCombo.setSelectedIndex(0);
    controls_.operationCombo.setSelectedIndex(0);
    model_.source.format = selectedFormat(controls_, Side::Source);
    model_.target.format = selectedFormat(controls_, Side::Target);
    model_.source.file = controlSpec(ControlId::SourceFileLabel).text;
    model_.target.file = controlSpec(ControlId::TargetFileLabel).text;
    model_.message = controlSpec(ControlId::MessageLabel).text;
    // Without a drop target the window still works for nothing; no message.
    controls_.window.attachDropTarget(Side::Source);
    controls_.window.attachDropTarget(Side::Target);
}

std::optional<WindowMessage> MainWindowHandlers::loadSide(Side side) {
    SideModel& model = model_.side(side);
    const PoolFormat format = selectedFormat(controls_, side);
    model.format = format;
    model.listed = false;
    model.looksOtherFormat = false;
    ++loads_;
    // A list's codes become members of the target's format, or lines of a
    // block, which takes 通达信's codes.
    if (side == Side::Source && model.isCodeList())
        return loadCodeList(model.file, model_.target.isBlock()
                                            ? PoolFormat::TdxStatePool
                                            : selectedFormat(controls_, Side::Target));
    if (side == Side::Target && model.isBlock()) return loadBlock(model.file);
    if (!model_.closing()) {
        model_.work = side == Side::Source ? WorkState::LoadingSource : WorkState::LoadingTarget;
        model_.progress = WorkProgress{};
        // While the file is read; the pools listed then give the percentage.
        shownPercent_ = -1;
        say(side == Side::Source ? u"正在读取来源文件…" : u"正在读取目标文件…",
            MessageKind::Progress);
    }
    XmlError opened;
    {
        XmlDocument document;
        // A large file's parse pauses too (a small one's never does): then
        // the parse is a hundred steps of the load, before its pools.
        int parsed = -1;
        const auto parseUpTo = [this, &parsed](int steps) {
            if (parsed < 0) {
                model_.progress.expect(100);
                parsed = 0;
            }
            for (; parsed < steps; ++parsed) model_.progress.step();
        };
        document.pauseWhileReading([this, &parseUpTo](double share) {
            parseUpTo(static_cast<int>(share * 100));
            workPause();
        });
        // A file that does not open lists nothing: the sink is only cleared.
        document.open(pathFromWindowText(model.file));
        if (parsed >= 0) parseUpTo(100);
        CountingSink counted;
        loadPoolCatalogue(document, counted, format);
        model_.progress.expect(counted.pools);
        const Pause pause([this] {
            model_.progress.step();
            workPause();
        });
        SideSink sink(windowSide(controls_, side).list, catalogueOf(catalogues_, side), pause,
                      model_, model);
        loadPoolCatalogue(document, sink, format);
        opened = document.lastError();
        if (opened.status == XmlStatus::Ok) {
            const StatePoolsOfBoth pools = countStatePoolsOfBoth(document, format);
            model.looksOtherFormat = pools.asFormat == 0 && pools.asOther > 0;
        }
    }
    // A file that opens but holds no state pool is still a good file.
    if (opened.status == XmlStatus::Ok) {
        model.listed = true;
        return std::nullopt;
    }
    return openFailedMessage(side, opened);
}

std::optional<WindowMessage> MainWindowHandlers::loadCodeList(const std::u16string& path,
                                                              PoolFormat format) {
    ListControl& list = controls_.sourceList;
    clearList(Side::Source);
    catalogues_.source.clear();
    CodeList codes;
    FileError error;
    if (!readCodeListSource(path, format, codes, error))
        return fileReadFailedMessage(Side::Source, error);
    // One line, and its row so that line k still has row k.
    list.addLine(codeListLine(path, codes.codes.size()));
    catalogues_.source.append(codeListRow(path));
    list.showAddedLines();
    model_.source.lines = 1;
    model_.source.listed = true;
    model_.source.listCodes = codes.codes.size();
    model_.source.skippedLines = std::move(codes.skipped);
    controls_.sourceCountLabel.setText(codeCountText(static_cast<int>(codes.codes.size())));
    return std::nullopt;
}

std::optional<WindowMessage> MainWindowHandlers::loadBlock(const std::u16string& path) {
    clearList(Side::Target);
    catalogues_.target.clear();
    BlockRead block;
    if (auto failed = readBlockTarget(path, block)) return failed;
    // One line, and its row so that line k still has row k.
    controls_.targetList.addLine(blockListLine(path, block.counts.members));
    catalogues_.target.append(codeListRow(path));
    controls_.targetList.showAddedLines();
    model_.target.lines = 1;
    model_.target.listed = true;
    model_.target.listCodes = block.counts.members;
    model_.target.unreadLines = block.unreadLines;
    controls_.targetCountLabel.setText(memberCountText(long(block.counts.members)));
    return std::nullopt;
}

bool MainWindowHandlers::showBlockAsRead() {
    SideModel& model = model_.target;
    BlockRead block;
    if (auto failed = readBlockTarget(model.file, block)) {
        controls_.targetCountLabel.setText(u"共有 ? 支股票");
        say(*failed, MessageKind::OpenFailed);
        return false;
    }
    if (block.counts.members != model.listCodes) {
        const int selected = model.selected;
        clearList(Side::Target);
        controls_.targetList.addLine(blockListLine(model.file, block.counts.members));
        controls_.targetList.showAddedLines();
        model.lines = 1;
        selectLine(Side::Target, selected);
    }
    model.listCodes = block.counts.members;
    model.unreadLines = block.unreadLines;
    controls_.targetCountLabel.setText(memberCountText(long(block.counts.members)));
    return true;
}

void MainWindowHandlers::onSourceDrop(const std::u16string& dropped) {
    if (!commandAllowed()) return;
    WorkScope work(*this, WorkState::LoadingSource);
    std::optional<WindowMessage> failed = dropOnSide(Side::Source, dropped);
    checkSyncStillFits(failed.has_value());
}

void MainWindowHandlers::onTargetDrop(const std::u16string& dropped) {
    if (!commandAllowed()) return;
    WorkScope work(*this, WorkState::LoadingTarget);
    std::optional<WindowMessage> failed = dropOnSide(Side::Target, dropped);
    checkSyncStillFits(failed.has_value());
}

std::optional<WindowMessage> MainWindowHandlers::dropOnSide(Side side,
                                                            const std::u16string& dropped) {
    const bool source = side == Side::Source;
    const std::vector<std::u16string> paths = droppedPaths(dropped);
    const std::u16string& path = paths.front();
    const bool several = paths.size() > 1;
    const std::u16string onlyFirst = several ? u"（只打开了第一个文件）" : u"";
    const bool codeList = source && isCodeListPath(path);
    const bool block = !source && isBlockPath(path);
    if (!hasXmlExtension(path) && !codeList && !block) {
        std::u16string text = source ? u"来源文件不正确" : u"目标文件不正确";
        // Among several, the one looked at is named.
        if (several)
            text += concat({u"：", fileNameOf(pathFromWindowText(path)), u"（拖入了 ",
                            digits(long(paths.size())), u" 个文件，只看了第一个）"});
        WindowMessage refused{text, {}};
        say(refused);
        return refused;
    }
    setSideFile(side, path,
                codeList ? SideKind::CodeList : block ? SideKind::Block : SideKind::PoolFile);
    std::optional<WindowMessage> failed = loadSide(side);
    if (failed) {
        failed->text += onlyFirst;
        say(*failed, MessageKind::OpenFailed);
    } else if (codeList) {
        say(WindowMessage{codeListLoadedText(model_.source.listCodes,
                                             model_.source.skippedLines.size()) +
                              onlyFirst,
                          skippedLinesText(model_.source.skippedLines)},
            MessageKind::CodeListLoaded);
    } else if (block) {
        say(blockLoadedText(model_.target.listCodes, model_.target.unreadLines) + onlyFirst,
            MessageKind::BlockLoaded);
    } else if (model_.side(side).looksOtherFormat) {
        say(concat({otherFormatHint(side, model_.side(side).format), onlyFirst}));
    } else {
        say(concat({source ? u"来源文件OK" : u"目标文件OK", onlyFirst}));
    }
    return failed;
}

void MainWindowHandlers::onFilesFromCommandLine(const std::vector<std::u16string>& paths) {
    if (!commandAllowed()) return;
    WorkScope work(*this, WorkState::LoadingSource);
    std::optional<WindowMessage> failures;
    // An empty path keeps the second in its place and opens nothing itself.
    if (paths.size() >= 1 && !paths[0].empty()) {
        if (auto failed = dropOnSide(Side::Source, paths[0])) joinFailure(failures, *failed);
    }
    if (paths.size() >= 2 && !paths[1].empty() && !model_.closing()) {
        if (auto failed = dropOnSide(Side::Target, paths[1])) joinFailure(failures, *failed);
    }
    // The second file's "OK" must not hide that the first did not open.
    if (failures) say(*failures, MessageKind::OpenFailed);
    checkSyncStillFits(failures.has_value());
}

void MainWindowHandlers::onListFocused(Side side) { focusedList_ = side; }

void MainWindowHandlers::onOpenKey() { openWithDialog(focusedList_); }

void MainWindowHandlers::onListDoubleClicked(Side side) {
    if (model_.side(side).lines > 0) return;
    openWithDialog(side);
}

void MainWindowHandlers::openWithDialog(Side side) {
    if (!commandAllowed()) return;
    std::vector<FileFilter> filters{{u"状态池文件 (*.xml)", u"*.xml"}};
    if (side == Side::Source)
        filters.push_back({u"代码列表 (*.blk;*.txt;*.csv)", u"*.blk;*.txt;*.csv"});
    else
        filters.push_back({u"自选股板块 (*.blk)", u"*.blk"});
    filters.push_back({u"所有文件 (*.*)", u"*.*"});
    const std::u16string chosen = controls_.window.chooseFileToOpen(filters);
    if (chosen.empty()) return;
    // The dialog let events in; the choice is then a drop like any other.
    if (side == Side::Source)
        onSourceDrop(chosen);
    else
        onTargetDrop(chosen);
}

void MainWindowHandlers::onClear() {
    if (!commandAllowed()) return;
    // The catalogues keep their rows until the side's next load replaces
    // them; the undo list is about files and stays.
    clearList(Side::Source);
    clearList(Side::Target);
    setSideFile(Side::Source, u"", SideKind::None);
    setSideFile(Side::Target, u"", SideKind::None);
    model_.source.listed = model_.target.listed = false;
    checkSyncStillFits(false);
}

std::optional<WindowMessage> MainWindowHandlers::reloadBothSides() {
    controls_.refreshButton.setEnabled(false);
    std::optional<WindowMessage> failures;
    for (Side side : {Side::Source, Side::Target}) {
        if (model_.closing()) break;
        // A chosen file that went is reported; a side without one shows nothing.
        if (!model_.side(side).chosen()) {
            clearList(side);
            continue;
        }
        if (auto failed = loadSide(side)) joinFailure(failures, *failed);
    }
    controls_.refreshButton.setEnabled(true);
    return failures;
}

void MainWindowHandlers::sayAfterReload(const std::optional<WindowMessage>& failures,
                                        const WindowMessage& before, MessageKind kindBefore) {
    if (failures) {
        say(*failures, MessageKind::OpenFailed);
        return;
    }
    // The loads' progress goes; what was said before stands unless untrue now.
    say(before, kindBefore);
    switch (kindBefore) {
        case MessageKind::OpenFailed:
        case MessageKind::AsksRefresh:
            say(kRefreshedText);
            break;
        case MessageKind::CodeListLoaded:
        case MessageKind::BlockLoaded: {
            // The list or the block as read now, not as it was at its drop,
            // and on the side it is on now: 交换 moves a block across.
            const bool list = model_.source.isCodeList() && model_.source.listed;
            const bool block = model_.target.isBlock() && model_.target.listed;
            if (list && (kindBefore == MessageKind::CodeListLoaded || !block)) {
                say(WindowMessage{codeListLoadedText(model_.source.listCodes,
                                                     model_.source.skippedLines.size()),
                                  skippedLinesText(model_.source.skippedLines)},
                    MessageKind::CodeListLoaded);
            } else if (block) {
                say(blockLoadedText(model_.target.listCodes, model_.target.unreadLines),
                    MessageKind::BlockLoaded);
            }
            break;
        }
        default:
            break;
    }
}

void MainWindowHandlers::refreshLists() {
    if (!commandAllowed()) return;
    WorkScope work(*this, WorkState::LoadingSource);
    const WindowMessage before{model_.message, model_.messageDetail};
    const MessageKind kindBefore = model_.messageKind;
    std::optional<WindowMessage> failures = reloadBothSides();
    if (model_.closing()) return;
    sayAfterReload(failures, before, kindBefore);
    checkSyncStillFits(failures.has_value());
}

void MainWindowHandlers::checkSyncStillFits(bool failureShown) {
    if (model_.closing() || !controls_.syncBox.isChecked()) return;
    const int sourceLines = model_.source.lines;
    const int targetLines = model_.target.lines;
    if (sourceLines == targetLines && sourceLines > 0) return;
    controls_.syncBox.setChecked(false);
    if (!failureShown) say(kSyncText);
}

bool MainWindowHandlers::showCount(Side side) {
    using Outcome = MemberCountShown::Outcome;
    const SideModel& model = model_.side(side);
    // A block's one line counts its code lines as its file holds them now.
    if (model.isBlock()) return model.selected < 0 || showBlockAsRead();
    // A list's one line counts its codes, as last read.
    if (model.isCodeList()) {
        if (model.selected >= 0)
            controls_.sourceCountLabel.setText(codeCountText(static_cast<int>(model.listCodes)));
        return true;
    }
    MemberCountShown shown =
        showMemberCount(controls_, catalogues_, side, model.selected, model.format, model.file);
    switch (shown.outcome) {
        case Outcome::Shown:
        case Outcome::NoLine:
            return true;
        case Outcome::PoolChanged:
            say(poolChangedText(side), MessageKind::AsksRefresh);
            return false;
        case Outcome::FormatChanged:
            say(formatChangedText(), MessageKind::AsksRefresh);
            return false;
        case Outcome::FileUnreadable:
            say(openFailedMessage(side, shown.error), MessageKind::OpenFailed);
            return false;
    }
    return true;
}

// After a selection on `from`: its count, and with sync on the same line on
// the other side (the other list may end up without a selection).
void MainWindowHandlers::selectedOnSide(Side from) {
    const int index = model_.side(from).selected;
    if (index < 0) return;
    showCount(from);
    if (!controls_.syncBox.isChecked()) return;
    selectLine(otherSide(from), index);
    if (model_.side(otherSide(from)).selected >= 0) showCount(otherSide(from));
}

void MainWindowHandlers::onSourceSelected() {
    undoStepRefused_ = redoStepRefused_ = false;
    if (model_.closing()) return;
    // The user's choice is what the event brings.
    model_.source.selected = controls_.sourceList.selectedIndex();
    selectedOnSide(Side::Source);
}

void MainWindowHandlers::onTargetSelected() {
    undoStepRefused_ = redoStepRefused_ = false;
    if (model_.closing()) return;
    model_.target.selected = controls_.targetList.selectedIndex();
    selectedOnSide(Side::Target);
}

void MainWindowHandlers::onSyncClicked() {
    undoStepRefused_ = redoStepRefused_ = false;
    if (model_.closing()) return;
    say(kSyncText);
    const int sourceLines = model_.source.lines;
    const int targetLines = model_.target.lines;
    if (sourceLines != targetLines || sourceLines == 0) controls_.syncBox.setChecked(false);
}

void MainWindowHandlers::onTopmostClicked() {
    if (model_.closing()) return;
    controls_.window.setTopmost(controls_.topmostBox.isChecked());
}

void MainWindowHandlers::onSwap() {
    if (!commandAllowed()) return;
    // Of the lists only a 自选股 block can take a run's result: nothing is
    // exchanged otherwise.
    if (model_.source.isCodeList() && !isBlockPath(model_.source.file)) {
        say(u"只有 .blk 自选股板块可以作为目标");
        return;
    }
    // Nothing to exchange without a file on each side.
    if (!model_.source.chosen() || !model_.target.chosen()) return;
    WorkScope work(*this, WorkState::LoadingSource);
    const WindowMessage before{model_.message, model_.messageDetail};
    const MessageKind kindBefore = model_.messageKind;
    const int sourceLine = model_.source.selected;
    const int targetLine = model_.target.selected;
    std::swap(model_.source, model_.target);
    // A block is a list of codes as the source and a block as the target.
    if (model_.target.isCodeList()) model_.target.kind = SideKind::Block;
    if (model_.source.isBlock()) model_.source.kind = SideKind::CodeList;
    selectTypeValue(swappedTypeValue(controls_.formatCombo.selectedValue()));
    controls_.sourceFileLabel.setText(model_.source.file);
    controls_.targetFileLabel.setText(model_.target.file);
    // The catalogues are rebuilt from the files, not exchanged; a side whose
    // file went or fails is emptied with its reason.
    std::optional<WindowMessage> failures = reloadBothSides();
    if (model_.closing()) return;
    sayAfterReload(failures, before, kindBefore);
    selectLine(Side::Source, targetLine);
    selectLine(Side::Target, sourceLine);
    selectedOnSide(Side::Source);
    selectedOnSide(Side::Target);
    checkSyncStillFits(failures.has_value());
}

bool MainWindowHandlers::onCloseRequested() {
    // A preview is no reason to stay open.
    if (previewing_) previewStop_ = true;
    switch (model_.work) {
        case WorkState::Idle:
        case WorkState::Closed:
            model_.work = WorkState::Closed;
            return true;
        case WorkState::Running:
            // The run writes to the end; nothing else is taken meanwhile.
            say(u"正在执行…，完成后关闭");
            model_.work = WorkState::ClosingAfterRun;
            return false;
        case WorkState::LoadingSource:
        case WorkState::LoadingTarget:
            // The load ends at its next pause; the handler then closes.
            model_.work = WorkState::Closing;
            return false;
        case WorkState::Closing:
        case WorkState::ClosingAfterRun:
            return false;
    }
    return false;
}

}  // namespace cobranth
