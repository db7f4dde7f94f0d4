// 执行 and the session's undo and redo of its runs.
#include "app/MainWindow.h"

#include "app/BusyScope.h"
#include "app/CodeListSource.h"
#include "app/MessageText.h"
#include "app/WindowSide.h"
#include "app/poolChange.h"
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
    const bool fromCodeList = isCodeListPath(controls_.sourceFileLabel.text());
    MergeOptions options;
    options.pause = pause_;
    options.targetBytesBefore = &step.bytesToWrite;
    // The undo keeps only a hash of what the run wrote, taken as it is
    // written. A list of codes has no pool file to count its stocks from, so
    // only then are the written bytes themselves asked for.
    options.targetWrittenSha256 = &step.expectedHash;
    std::string bytesWritten;
    if (fromCodeList) options.targetBytesWritten = &bytesWritten;
    MergeReport report;
    // A run that was not carried out left the target file as it was, and the
    // undo list as it was.
    bool carriedOut = false;
    std::optional<WindowMessage> outcome;
    if (fromCodeList) {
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
            fromCodeList
                ? poolChangeFromOutput(format, report, operation, step.bytesToWrite, bytesWritten,
                                       targetRow.poolPath)
                : poolChange(format, report, operation, step.bytesToWrite, targetRow, sourceRow);
        step.membersBefore = report.membersBefore;
        step.membersAfter = report.membersAfter;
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
