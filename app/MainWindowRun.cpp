// 执行, its preview, and the session's undo and redo of its runs.
#include "app/CodeListSource.h"
#include "app/LeftOutMembers.h"
#include "app/MainWindowHandlers.h"
#include "app/MessageText.h"
#include "app/WindowSide.h"
#include "merge/copyCatalogueRow.h"
#include "text/Gb18030.h"

namespace cobranth {

namespace {

constexpr char16_t kExecuteKeys[] = u"Ctrl+Z 撤销，Ctrl+Y 重做";

// "目标池由 A 支变为 B 支（新增 X，移除 Y）" ("目标板块由…" into a block), with
// "，重复 R→R′ 行" when the repeated lines changed: what a run did, or a dry
// run would do.
std::u16string poolChangeText(const MergeOutcome& outcome, bool block) {
    std::u16string text = concat({block ? u"目标板块由 " : u"目标池由 ",
                                  digits(outcome.before.members), u" 支变为 ",
                                  digits(outcome.after.members), u" 支（新增 ",
                                  digits(outcome.added), u"，移除 ", digits(outcome.removed)});
    if (outcome.before.repeats() != outcome.after.repeats())
        text += concat({u"，重复 ", digits(outcome.before.repeats()), u"→",
                        digits(outcome.after.repeats()), u" 行"});
    return text + u"）";
}

// Two tooltip texts, one under the other; either may be empty.
std::u16string joinLines(const std::u16string& first, const std::u16string& second) {
    if (first.empty() || second.empty()) return first + second;
    return concat({first, u"\n", second});
}

// The failures of a run that a reload of the lists answers.
bool asksRefresh(MergeFailure failure) {
    switch (failure) {
        case MergeFailure::TargetPoolMissing:
        case MergeFailure::SourcePoolMissing:
        case MergeFailure::TargetPoolChanged:
        case MergeFailure::SourcePoolChanged:
        case MergeFailure::WrongFormat:
        case MergeFailure::RowBeyondPools:
            return true;
        default:
            return false;
    }
}

// The file's size and modification time: enough to tell that it changed.
void stampOf(const std::u16string& path, std::uintmax_t& size, std::int64_t& time) {
    std::error_code error;
    const std::filesystem::path file = pathFromWindowText(path);
    size = std::filesystem::file_size(file, error);
    if (error) size = 0;
    auto written = std::filesystem::last_write_time(file, error);
    time = error ? 0 : static_cast<std::int64_t>(written.time_since_epoch().count());
}

}  // namespace

void MainWindowHandlers::onExecute() {
    if (!commandAllowed()) return;
    const int sourceLine = model_.source.selected;
    const int targetLine = sourceLine < 0 ? -1 : model_.target.selected;
    if (sourceLine < 0 || targetLine < 0) {
        say(u"请 选中 两个表对应项！");
        return;
    }
    WorkScope work(*this, WorkState::Running);
    runMerge(sourceLine, targetLine);
}

MergeRequest MainWindowHandlers::mergeRequest(int sourceLine, int targetLine) const {
    const SideFormats formats = selectedFormats(controls_);
    MergeRequest request;
    request.target.format = formats.target;
    // A block's one row names no pool: only its file is looked at.
    request.blockTarget = model_.target.isBlock();
    if (!request.blockTarget)
        request.target.row =
            copyCatalogueRow(catalogues_.target, static_cast<std::size_t>(targetLine) + 1);
    request.target.row.filePath = pathFromWindowText(model_.target.file);
    if (model_.source.isCodeList()) {
        // The list as its file holds it now, as a pool file is read at 执行.
        request.codeList = CodeListSource{pathFromWindowText(model_.source.file), std::nullopt};
    } else {
        request.source.format = formats.source;
        request.source.row =
            copyCatalogueRow(catalogues_.source, static_cast<std::size_t>(sourceLine) + 1);
        request.source.row.filePath = pathFromWindowText(model_.source.file);
    }
    request.operation = static_cast<MergeOperation>(controls_.operationCombo.selectedValue());
    return request;
}

void MainWindowHandlers::runMerge(int sourceLine, int targetLine) {
    controls_.executeButton.setText(u"执行中...");
    controls_.executeButton.setEnabled(false);
    shownPercent_ = 0;
    say(u"正在执行…（0%）", MessageKind::Progress);
    const MergeRequest request = mergeRequest(sourceLine, targetLine);

    RunStep step;
    step.file = request.target.row.filePath;
    step.block = request.blockTarget;
    if (!step.block) step.poolName = text::gb18030ToUtf16Lenient(request.target.row.caption);
    MergeOptions options;
    options.pause = Pause([this] { workPause(); });
    options.progress = &model_.progress;
    options.keepForUndo = true;
    MergeOutcome outcome = mergePools(request, options);
    // A run that read the list shows it as read now.
    const bool listRead = request.codeList &&
                          (outcome.carriedOut() || outcome.failure == MergeFailure::ListHasNoCodes);
    // A run that was not carried out left the target file as it was, and the
    // undo list as it was.
    WindowMessage message;
    MessageKind kind = MessageKind::Other;
    if (!outcome.carriedOut()) {
        message = executeFailedMessage(outcome);
        if (asksRefresh(outcome.failure)) kind = MessageKind::AsksRefresh;
    } else {
        step.membersBefore = outcome.before.members;
        step.membersAfter = outcome.after.members;
        step.bytesToWrite = std::move(outcome.bytesBefore);
        step.expectedHash = outcome.writtenSha256;
        RunHistory::Recorded recorded = history_.record(std::move(step));
        // What could not go belongs to what the run did; the suffixes after
        // it are about the save and the undo list.
        std::u16string text = concat({u"执行完成：", poolChangeText(outcome, request.blockTarget),
                                      leftOutSuffix(outcome.leftOut)});
        // In place, but its folder did not flush: it may not outlive a power cut.
        if (outcome.warning.folderNotFlushed) text += u"（但无法确认已写入磁盘）";
        if (!recorded.kept) text += u"（此次执行无法撤销：文件过大）";
        if (recorded.released > 0)
            text += concat({kFailuresJoin, u"最早的 ", digits(long(recorded.released)),
                            u" 步撤销已释放"});
        message = WindowMessage{text, joinLines(skippedLinesText(outcome.skippedLines),
                                                leftOutMembersText(outcome.leftOut))};
    }
    // The counts as they are now, then what the run did: the run's outcome is
    // what the label keeps.
    if (!model_.closing()) {
        if (listRead) {
            model_.source.listCodes = outcome.listCodes;
            model_.source.skippedLines = outcome.skippedLines;
            showListAsRead(outcome.listCodes);
        }
        showCountsAfterRun();
        say(message, kind);
    }
    controls_.executeButton.setText(u"执行");
    controls_.executeButton.setEnabled(true);
}

void MainWindowHandlers::showListAsRead(std::size_t codes) {
    ListControl& list = controls_.sourceList;
    const int selected = model_.source.selected;
    clearList(Side::Source);
    list.addLine(codeListLine(model_.source.file, codes));
    list.showAddedLines();
    model_.source.lines = 1;
    selectLine(Side::Source, selected);
    controls_.sourceCountLabel.setText(codeCountText(static_cast<int>(codes)));
}

void MainWindowHandlers::showCountsAfterRun() {
    // As 执行's end: the target's line, mirrored to the source with sync on;
    // without sync the source's own line too, which may be the same file.
    selectedOnSide(Side::Target);
    if (!controls_.syncBox.isChecked() && model_.source.selected >= 0)
        showCount(Side::Source);
}

MainWindowHandlers::PreviewKey MainWindowHandlers::previewKey() const {
    PreviewKey key;
    key.sourceLine = model_.source.selected;
    key.targetLine = model_.target.selected;
    key.format = controls_.formatCombo.selectedValue();
    key.operation = controls_.operationCombo.selectedValue();
    stampOf(model_.source.file, key.sourceSize, key.sourceTime);
    stampOf(model_.target.file, key.targetSize, key.targetTime);
    key.loads = loads_;
    return key;
}

bool MainWindowHandlers::previewNeeded() const {
    if (model_.source.selected < 0 || model_.target.selected < 0) return false;
    return !previewFor_ || !(*previewFor_ == previewKey());
}

std::u16string MainWindowHandlers::executeTooltip() {
    if (model_.source.selected < 0 || model_.target.selected < 0) return kExecuteKeys;
    if (previewNeeded()) return concat({u"执行后的结果：计算中\n", kExecuteKeys});
    return concat({previewLine_, u"\n", kExecuteKeys});
}

void MainWindowHandlers::runPreview() {
    // Work has the files; a preview inside another waits for the next show.
    if (previewing_ || model_.work != WorkState::Idle || !previewNeeded()) return;
    const int sourceLine = model_.source.selected;
    const int targetLine = model_.target.selected;
    const PreviewKey key = previewKey();
    MergeRequest request = mergeRequest(sourceLine, targetLine);
    request.dryRun = true;
    MergeOptions options;
    options.pause = pause_;
    options.stop = [this] { return previewStop_; };
    previewing_ = true;
    previewStop_ = false;
    const MergeOutcome outcome = mergePools(request, options);
    previewing_ = false;
    previewStop_ = false;
    // Ended by a command: computed again at the next show.
    if (outcome.failure == MergeFailure::Stopped) return;
    previewFor_ = key;
    previewLine_ = outcome.carriedOut()
                       ? concat({u"执行后：", poolChangeText(outcome, request.blockTarget),
                                 leftOutSuffix(outcome.leftOut)})
                       : executeFailedMessage(outcome).text;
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
    // The second press right after a refusal looks at the file again.
    const bool secondPress = refused;
    refused = false;
    WorkScope work(*this, WorkState::Running);
    FileError error;
    const std::u16string verb = undo ? u"撤销" : u"重做";
    switch (applyStep(step, &error)) {
        case StepOutcome::Done: {
            // Turned round by applyStep: membersAfter is what the file holds now.
            // A block has no pool name: its file is what was changed.
            const std::u16string pool =
                step.block ? name + u" " : concat({name, u" 的“", step.poolName, u"”"});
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
            // With no line listed on the target side (after 清空, say) its
            // count label still shows what the pool held before this step:
            // it now shows what the step left there.
            if (model_.target.selected < 0)
                controls_.targetCountLabel.setText(memberCountText(members));
            break;
        }
        case StepOutcome::FileChanged:
            if (secondPress) {
                // Still not what the step expects: it is given up.
                if (undo)
                    history_.dropNextUndo();
                else
                    history_.dropNextRedo();
                say(undo ? concat({u"已放弃这一步撤销（还可撤销 ",
                                   digits(long(history_.undoCount())), u" 次）"})
                         : concat({u"已放弃这一步重做（还可重做 ",
                                   digits(long(history_.redoCount())), u" 次）"}));
                break;
            }
            refused = true;
            say(concat({u"无法", verb, u"：", name,
                        error.failure == FileFailure::NotFound ? u" 已不存在" : u" 已被改动",
                        u"（再按 ", undo ? u"Ctrl+Z" : u"Ctrl+Y", u" 放弃这一步）"}));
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

}  // namespace cobranth
