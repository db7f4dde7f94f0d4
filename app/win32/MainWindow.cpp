#include "app/win32/MainWindow.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include "app/win32/Wide.h"
#include "app/win32/Dpi.h"
#include "app/win32/resource.h"

namespace cobranth::win32 {

namespace {

constexpr UINT_PTR kSourceListSubclass = 1;
constexpr UINT_PTR kTargetListSubclass = 2;

// How often a long load shows the lines it has added so far.
constexpr auto kListShowInterval = std::chrono::milliseconds(150);

// Wide enough for the longest path the file labels hold, on several lines.
constexpr int kTooltipWidth96 = 560;

// Posted by the 执行 button's tooltip: the preview is computed after the tip
// has shown its first words, not inside the tooltip's own notification.
constexpr UINT kPreviewMessage = WM_APP + 1;

// The shell's word that the window's taskbar button exists.
UINT taskbarButtonCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

// The named event each control's notification is.
struct CommandEvent {
    ControlId control;
    int code;
    void (MainWindowHandlers::*handler)();
};
constexpr CommandEvent kCommandEvents[] = {
    {ControlId::ExecuteButton, BN_CLICKED, &MainWindowHandlers::onExecute},
    {ControlId::ClearButton, BN_CLICKED, &MainWindowHandlers::onClear},
    {ControlId::RefreshButton, BN_CLICKED, &MainWindowHandlers::refreshLists},
    {ControlId::SwapButton, BN_CLICKED, &MainWindowHandlers::onSwap},
    {ControlId::SyncBox, BN_CLICKED, &MainWindowHandlers::onSyncClicked},
    {ControlId::TopmostBox, BN_CLICKED, &MainWindowHandlers::onTopmostClicked},
    {ControlId::SourceList, LBN_SELCHANGE, &MainWindowHandlers::onSourceSelected},
    {ControlId::TargetList, LBN_SELCHANGE, &MainWindowHandlers::onTargetSelected},
};

void initCommonControlsOnce() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)done;
}

HICON loadAppIcon(int width, int height) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    HANDLE icon = LoadImageW(self, MAKEINTRESOURCEW(IDI_COBRANTH), IMAGE_ICON, width, height,
                             LR_DEFAULTCOLOR | LR_SHARED);
    // Test programs link the window without the exe's resources.
    if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
    return static_cast<HICON>(icon);
}

}  // namespace

MainWindow::MainWindow(Catalogues& catalogues) : MainWindow(catalogues, Options{}) {}

MainWindow::MainWindow(Catalogues& catalogues, Options options)
    : options_(options),
      controls_(*this, wrappers_),
      handlers_(controls_, catalogues, model_, Pause([this] { pauseForEvents(); })) {}

MainWindow::~MainWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    if (taskbar_) taskbar_->Release();
    if (comStarted_) CoUninitialize();
    if (font_) DeleteObject(font_);
    if (instructionsFont_) DeleteObject(instructionsFont_);
}

bool MainWindow::create(int showCommand) {
    initCommonControlsOnce();
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &MainWindow::windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = loadAppIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
        wc.hIconSm = loadAppIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kMainWindowClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered || hwnd_) return false;
    // The open dialog and the taskbar button are COM; without it both are
    // just missing.
    if (!comStarted_) comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

    HWND created = CreateWindowExW(kWindowExStyle, kMainWindowClass, wide(kMainWindowSpec.caption),
                                   kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                   kMainWindowSpec.width96, kMainWindowSpec.height96, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), this);
    if (!created) return false;
    ShowWindow(created, showCommand);
    UpdateWindow(created);
    // Tab and Esc work before any click.
    if (HWND list = control(ControlId::SourceList)) SetFocus(list);
    return true;
}

void MainWindow::openFiles(const std::vector<std::u16string>& paths) {
    if (hwnd_) handlers_.onFilesFromCommandLine(paths);
}

LRESULT CALLBACK MainWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow* self = nullptr;
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<MainWindow*>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->onMessage(message, wParam, lParam);
}

LRESULT MainWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            if (!createChildren()) return -1;
            createTooltips();
            applyDpi(dpiForWindow(hwnd_), true);
            handlers_.onCreated();
            return 0;
        case WM_COMMAND:
            if (lParam != 0) {
                onCommand(LOWORD(wParam), HIWORD(wParam));
            } else if (LOWORD(wParam) == kUndoCommand) {
                handlers_.onUndo();
            } else if (LOWORD(wParam) == kRedoCommand) {
                handlers_.onRedo();
            } else if (LOWORD(wParam) == kOpenCommand) {
                handlers_.onOpenKey();
            }
            return 0;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header && header->code == TTN_GETDISPINFOW) {
                fillTooltip(*reinterpret_cast<NMTTDISPINFOW*>(lParam));
                return 0;
            }
            break;
        }
        case kPreviewMessage:
            runPreview();
            return 0;
        case WM_QUERYENDSESSION:
            // The session waits for a run's save: a run stopped half way
            // writes nothing, which is safe but loses the user's run.
            return handlers_.sessionMayEnd() ? TRUE : FALSE;
        case WM_DPICHANGED: {
            // A forced DPI stays forced when the window crosses monitors.
            if (dpiOverride()) return 0;
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            applyDpi(LOWORD(wParam), false);
            return 0;
        }
        case WM_CLOSE:
            // A running load or merge asks to be let finish; it closes the
            // window itself when it returns.
            if (handlers_.onCloseRequested()) close();
            return 0;
        case WM_DESTROY:
            if (taskbar_) {
                taskbar_->Release();
                taskbar_ = nullptr;
            }
            if (options_.quitOnDestroy) PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            LRESULT result = DefWindowProcW(hwnd_, message, wParam, lParam);
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            forgetChildren();
            return result;
        }
    }
    if (message == taskbarButtonCreatedMessage() && message != 0) {
        // Created only now: before it the button would not take a progress.
        if (!taskbar_ && comStarted_) {
            ITaskbarList3* list = nullptr;
            if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_ITaskbarList3, reinterpret_cast<void**>(&list)))) {
                if (SUCCEEDED(list->HrInit()))
                    taskbar_ = list;
                else
                    list->Release();
            }
        }
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void MainWindow::forgetChildren() {
    // Handlers still at work when the window went find null handles.
    hwnd_ = nullptr;
    tooltip_ = nullptr;  // owned by the window, gone with it
    for (const ControlSpec& spec : kControlTable) {
        children_[static_cast<std::size_t>(spec.id)] = nullptr;
        wrappers_.child(spec.id).attach(nullptr);
    }
}

bool MainWindow::createChildren() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // In table order, which is the Tab order.
    for (const ControlSpec& spec : kControlTable) {
        HWND child = CreateWindowExW(
            0, controlClass(spec.kind), wide(spec.text), controlStyle(spec), spec.rect.left,
            spec.rect.top, spec.rect.width, spec.rect.height, hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlCommandId(spec.id))), instance,
            nullptr);
        if (!child) return false;
        children_[static_cast<std::size_t>(spec.id)] = child;
        wrappers_.child(spec.id).attach(child);
        for (const ComboItem& item : spec.items) {
            wrappers_.combo(spec.id).addItem(item.text, item.value);
        }
    }
    return true;
}

void MainWindow::createTooltips() {
    for (const ControlSpec& spec : kControlTable) {
        // Labels that cut their text show it whole in a tooltip, asked for
        // each time it shows, since the text changes.
        const bool cuts = spec.kind == ControlKind::Label && spec.fit != TextFit::Wrap;
        if (!spec.tooltip && !cuts) continue;
        if (!tooltip_) {
            // Without a tooltip the window works just the same.
            tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                       WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
            if (!tooltip_) return;
        }
        TOOLINFOW tool{};
        // The size every common-controls version takes, with or without the manifest.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(control(spec.id));
        // The 执行 button's tip says what the run would do, so it is asked
        // for too.
        const bool asked = cuts || spec.id == ControlId::ExecuteButton;
        tool.lpszText = asked ? LPSTR_TEXTCALLBACKW : const_cast<wchar_t*>(wide(spec.tooltip));
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void MainWindow::fillTooltip(NMTTDISPINFOW& info) {
    labelTip_.clear();
    info.lpszText = const_cast<wchar_t*>(L"");
    if (!(info.uFlags & TTF_IDISHWND)) return;
    HWND tool = reinterpret_cast<HWND>(info.hdr.idFrom);
    if (tool && tool == control(ControlId::ExecuteButton)) {
        const std::u16string tip = handlers_.executeTooltip();
        labelTip_.assign(tip.begin(), tip.end());
        if (handlers_.previewNeeded() && !previewPosted_ &&
            PostMessageW(hwnd_, kPreviewMessage, 0, 0))
            previewPosted_ = true;
        info.lpszText = const_cast<wchar_t*>(labelTip_.c_str());
        return;
    }
    for (const ControlSpec& spec : kControlTable) {
        if (spec.kind != ControlKind::Label || control(spec.id) != tool) continue;
        std::u16string tip = wrappers_.label(spec.id).tooltipText();
        labelTip_.assign(tip.begin(), tip.end());
        break;
    }
    // An empty text shows no tooltip: nothing is cut and nothing to add.
    info.lpszText = const_cast<wchar_t*>(labelTip_.c_str());
}

void MainWindow::runPreview() {
    previewPosted_ = false;
    if (!hwnd_) return;
    handlers_.runPreview();
    if (!tooltip_ || !hwnd_ || !IsWindowVisible(tooltip_)) return;
    // Shown with its first line now, if the tip is still up. A preview that
    // a command ended (or that no longer holds) takes its "计算中" away with
    // the tip; it is computed at the next show.
    SendMessageW(tooltip_, handlers_.previewNeeded() ? TTM_POP : TTM_UPDATE, 0, 0);
}

void MainWindow::pauseForEvents() {
    auto now = std::chrono::steady_clock::now();
    if (now - listsShown_ >= kListShowInterval) {
        wrappers_.list(ControlId::SourceList).showAddedLines();
        wrappers_.list(ControlId::TargetList).showAddedLines();
        listsShown_ = now;
    }
    pause_();
}

void MainWindow::applyDpi(UINT dpi, bool centre) {
    HFONT oldFont = font_, oldInstructions = instructionsFont_;
    font_ = createMessageFont(dpi);
    // The instructions label holds four lines in 52 units; the message font of
    // newer systems is taller than 13 and would cut off the last line.
    const ControlSpec& instructions = controlSpec(ControlId::InstructionsLabel);
    instructionsFont_ =
        createFontFittingLines(font_, 4, scaleForDpi(instructions.rect.height, dpi));
    for (const ControlSpec& spec : kControlTable) {
        HFONT font = (spec.id == ControlId::InstructionsLabel && instructionsFont_)
                         ? instructionsFont_
                         : font_;
        if (HWND child = control(spec.id))
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (tooltip_) {
        SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        // Several lines: a long path, then the system's words.
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scaleForDpi(kTooltipWidth96, dpi));
    }
    if (oldFont) DeleteObject(oldFont);
    if (oldInstructions) DeleteObject(oldInstructions);
    // Line widths change with the font.
    wrappers_.list(ControlId::SourceList).refit();
    wrappers_.list(ControlId::TargetList).refit();
    layoutWindow(hwnd_, children_, dpi, centre);
}

void MainWindow::onCommand(int id, int code) {
    // Selections and checks the program makes itself are not the user's.
    if (quietDepth_ > 0) return;
    ControlId control;
    if (!controlOfCommandId(id, control)) return;
    if (code == LBN_SETFOCUS &&
        (control == ControlId::SourceList || control == ControlId::TargetList)) {
        handlers_.onListFocused(control == ControlId::SourceList ? Side::Source : Side::Target);
        return;
    }
    for (const CommandEvent& event : kCommandEvents) {
        if (event.control == control && event.code == code) {
            (handlers_.*event.handler)();
            return;
        }
    }
}

void MainWindow::setTopmost(bool topmost) {
    if (!hwnd_) return;
    // Owned popups move along with their owner; Wine then links the window
    // in below its (topmost) tooltip and leaves it without the topmost flag.
    // Unowned for the move, the tooltip still goes on top whenever it shows.
    if (tooltip_) SetWindowLongPtrW(tooltip_, GWLP_HWNDPARENT, 0);
    SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (tooltip_) SetWindowLongPtrW(tooltip_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd_));
}

bool MainWindow::isTopmost() const {
    return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool MainWindow::attachDropTarget(Side side) {
    HWND list = control(side == Side::Source ? ControlId::SourceList : ControlId::TargetList);
    if (!list) return false;
    // The shell sends WM_DROPFILES to the list box itself; the subclass hands
    // it to the window.
    UINT_PTR id = side == Side::Source ? kSourceListSubclass : kTargetListSubclass;
    if (!SetWindowSubclass(list, &MainWindow::listProc, id, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    DragAcceptFiles(list, TRUE);
    return (GetWindowLongPtrW(list, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

void MainWindow::close() {
    if (hwnd_) DestroyWindow(hwnd_);
}

std::u16string MainWindow::chooseFileToOpen(const std::vector<FileFilter>& filters) {
    if (!hwnd_) return {};
    // "name\0patterns\0" for each, and one more \0 at the end.
    std::wstring filter;
    for (const FileFilter& f : filters) {
        filter.append(f.name.begin(), f.name.end());
        filter.push_back(L'\0');
        filter.append(f.patterns.begin(), f.patterns.end());
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');
    std::wstring file(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = hwnd_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                   OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog)) return {};
    file.resize(wcslen(file.c_str()));
    return std::u16string(file.begin(), file.end());
}

void MainWindow::showProgress(double fraction) {
    if (!taskbar_ || !hwnd_) return;
    if (fraction < 0) {
        taskbar_->SetProgressState(hwnd_, TBPF_NOPROGRESS);
        return;
    }
    taskbar_->SetProgressValue(hwnd_, static_cast<ULONGLONG>(fraction * 1000), 1000);
}

LRESULT CALLBACK MainWindow::listProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR subclassId, DWORD_PTR refData) {
    switch (message) {
        case WM_DROPFILES: {
            auto* self = reinterpret_cast<MainWindow*>(refData);
            self->onDrop(subclassId == kSourceListSubclass ? Side::Source : Side::Target,
                         reinterpret_cast<HDROP>(wParam));
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            auto* self = reinterpret_cast<MainWindow*>(refData);
            self->handlers_.onListDoubleClicked(subclassId == kSourceListSubclass ? Side::Source
                                                                                  : Side::Target);
            break;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, &MainWindow::listProc, subclassId);
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void MainWindow::onDrop(Side side, HDROP drop) {
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::u16string dropped;
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::u16string path(static_cast<std::size_t>(length) + 1, u'\0');
        UINT got = DragQueryFileW(drop, i, reinterpret_cast<wchar_t*>(path.data()), length + 1);
        path.resize(got);
        dropped += path;
        // Several items: each path is followed by CR LF.
        if (count > 1) dropped += u"\r\n";
    }
    DragFinish(drop);
    if (count == 0) return;
    if (side == Side::Source)
        handlers_.onSourceDrop(dropped);
    else
        handlers_.onTargetDrop(dropped);
}

}  // namespace cobranth::win32
