#pragma once
// What the main window shows and knows, in one place. The handlers decide
// from it alone and draw the controls from it; no handler reads a control's
// text back to learn what a side holds or what the message says.
#include <string>
#include <vector>

#include "app/Controls.h"
#include "codelist/CodeList.h"
#include "merge/Pause.h"
#include "pool/PoolFormat.h"

namespace cobranth {

// What a side's chosen file is.
enum class SideKind {
    None,      // no file chosen, or cleared
    PoolFile,  // a pool file (listed, or failed to open)
    CodeList,  // a list of codes, on the source side only
    Block,     // a 自选股 block (.blk), on the target side only
};

struct SideModel {
    // The chosen file, as the file label shows it.
    std::u16string file;
    SideKind kind = SideKind::None;
    PoolFormat format = PoolFormat::TdxStatePool;  // what 类型 read its file as
    // The file, read as `format`, has no state pools of it but has some of
    // the other format's: most likely the other program's file.
    bool looksOtherFormat = false;
    // A list of codes as last read (drop, 刷新, 执行): its codes and skipped
    // lines; a block's code lines, and its other lines kept unread.
    std::size_t listCodes = 0;
    std::vector<SkippedLine> skippedLines;
    std::size_t unreadLines = 0;
    // Whether the list was read and listed (a code list's one line stands).
    bool listed = false;
    // The lines the side's list shows, and the one selected (-1: none), under
    // the list's selection contract.
    int lines = 0;
    int selected = -1;

    bool chosen() const { return kind != SideKind::None; }
    bool isCodeList() const { return kind == SideKind::CodeList; }
    bool isBlock() const { return kind == SideKind::Block; }
};

// The one state of work in progress. Work lets pending events run at its
// pauses; a handler run in a pause asks this, nothing else.
enum class WorkState {
    Idle,
    LoadingSource,  // reading the source file and filling its list
    LoadingTarget,
    Running,          // 执行, an undo or a redo
    Closing,          // the close was asked during a load: it stops at its
                      // next pause, then the window closes
    ClosingAfterRun,  // the close was asked during a run: it writes to the
                      // end, then the window closes
    Closed,           // closed (or allowed to close): nothing runs any more
};

// What the message label says, for the handlers that replace a message a
// later event makes untrue.
enum class MessageKind {
    Other,
    OpenFailed,      // one or more files that did not open (joined by "；")
    AsksRefresh,     // "……请刷新"
    CodeListLoaded,  // "来源文件OK（代码列表，…）"
    BlockLoaded,     // "目标文件OK（自选股板块，…）"
    Progress,        // "正在读取…", "正在执行…"
};

struct WindowModel {
    SideModel source;
    SideModel target;
    WorkState work = WorkState::Idle;
    // How far the work is; reset as each piece of work starts.
    WorkProgress progress;
    // The message label's text and its tooltip's words.
    std::u16string message;
    std::u16string messageDetail;
    MessageKind messageKind = MessageKind::Other;

    SideModel& side(Side s) { return s == Side::Source ? source : target; }
    const SideModel& side(Side s) const { return s == Side::Source ? source : target; }

    bool busy() const { return work != WorkState::Idle && work != WorkState::Closed; }
    bool closing() const {
        return work == WorkState::Closing || work == WorkState::ClosingAfterRun ||
               work == WorkState::Closed;
    }
    // A run is writing, or will: the session must not end before it has.
    bool running() const {
        return work == WorkState::Running || work == WorkState::ClosingAfterRun;
    }
};

}  // namespace cobranth
