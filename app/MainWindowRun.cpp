// 执行 and the session's undo and redo of its runs.
#include "app/MainWindowHandlers.h"

#include "app/BusyScope.h"
#include "app/CodeListSource.h"
#include "app/MessageText.h"
#include "app/WindowSide.h"
#include "merge/copyCatalogueRow.h"
#include "merge/mergePools.h"
#include "text/Gb18030.h"

namespace cobranth {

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
    const auto format = selectedFormat(controls_);
    MergeRequest request;
    request.target.format = format;
    request.target.row =
        copyCatalogueRow(catalogues_.target, static_cast<std::size_t>(targetLine) + 1);
    request.target.row.filePath = pathFromWindowText(controls_.targetFileLabel.text());
    const std::u16string sourcePath = controls_.sourceFileLabel.text();
    if (isCodeListPath(sourcePath)) {
        // The list as its file holds it now, as a pool file is read at 执行.
        request.codeList = CodeListSource{pathFromWindowText(sourcePath), std::nullopt};
    } else {
        request.source.format = format;
        request.source.row =
            copyCatalogueRow(catalogues_.source, static_cast<std::size_t>(sourceLine) + 1);
        request.source.row.filePath = pathFromWindowText(sourcePath);
    }
    request.operation = static_cast<MergeOperation>(controls_.operationCombo.selectedValue());

    RunStep step;
    step.file = request.target.row.filePath;
    step.poolName = text::gb18030ToUtf16Lenient(request.target.row.caption);
    MergeOptions options;
    options.pause = pause_;
    options.keepForUndo = true;
    MergeOutcome outcome = mergePools(request, options);
    // A run that was not carried out left the target file as it was, and the
    // undo list as it was.
    WindowMessage message;
    if (!outcome.carriedOut()) {
        message = executeFailedMessage(outcome);
    } else {
        step.membersBefore = outcome.before.members;
        step.membersAfter = outcome.after.members;
        step.bytesToWrite = std::move(outcome.bytesBefore);
        step.expectedHash = outcome.writtenSha256;
        RunHistory::Recorded recorded = history_.record(std::move(step));
        std::u16string text = concat({u"执行完成：目标池由 ", digits(outcome.before.members),
                                      u" 支变为 ", digits(outcome.after.members), u" 支（新增 ",
                                      digits(outcome.added), u"，移除 ", digits(outcome.removed)});
        if (outcome.before.repeats() != outcome.after.repeats())
            text += concat({u"，重复 ", digits(outcome.before.repeats()), u"→",
                            digits(outcome.after.repeats()), u" 行"});
        text += u"）";
        if (!recorded.kept) text += u"（此次执行无法撤销：文件过大）";
        if (recorded.released > 0)
            text += concat({kFailuresJoin, u"最早的 ", digits(long(recorded.released)),
                            u" 步撤销已释放"});
        message = WindowMessage{text, {}};
    }
    // The counts as they are now, then what the run did: the run's outcome is
    // what the label keeps.
    if (!closePending_) {
        showCountsAfterRun();
        say(message);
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
            // With no line listed on the target side (after 清空, say) its
            // count label still shows what the pool held before this step:
            // it now shows what the step left there.
            if (controls_.targetList.selectedIndex() < 0)
                controls_.targetCountLabel.setText(memberCountText(members));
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

}  // namespace cobranth
