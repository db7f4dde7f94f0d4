/*
 * Builds the top-level window with its child controls and fonts, and translates Win32 messages
 * into calls on handlers_. create() registers the window class and creates the window; windowProc
 * ties the handle to its object, then WM_CREATE builds the children, lays them out and only then
 * lets the handlers start. User input arrives later as WM_COMMAND from the controls, or as
 * WM_DROPFILES caught by the list boxes' subclass. children_, the wrapper objects and the layout
 * table share one index, the Ctl value. hwnd_ is non-null from WM_NCCREATE until WM_NCDESTROY,
 * which is how the methods know whether a window exists.
 */
#include "app/win32/MainWindowWin32.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/win32/Dpi.h"
#include "app/win32/resource.h"

namespace cobranth::win32 {

namespace {

constexpr UINT_PTR kSourceListSubclass = 1;
constexpr UINT_PTR kTargetListSubclass = 2;

void initCommonControlsOnce() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)done;
}

HICON loadAppIcon(int width, int height) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    // LR_SHARED leaves the icon owned by the system, so nobody here may destroy it.
    HANDLE icon = LoadImageW(self, MAKEINTRESOURCEW(IDI_COBRANTH), IMAGE_ICON, width, height,
                             LR_DEFAULTCOLOR | LR_SHARED);
    // Test programs link the window without the exe's resources.
    if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
    return static_cast<HICON>(icon);
}

}  // namespace

const wchar_t* MainWindow::className() { return L"CobranthMainWindow"; }

MainWindow::MainWindow(Catalogues& catalogues) : MainWindow(catalogues, Options{}) {}

// The wrappers are passed by position, in the same order as wrappers() returns them; a change to
// one list needs the same change in the other. handlers_ uses controls_ and so must stay declared
// after it. The pause captures this, which stays valid because the object cannot be copied.
MainWindow::MainWindow(Catalogues& catalogues, Options options)
    : options_(options),
      controls_{*this,      标签3_,      按钮3_,      按钮2_, 选择框2_,   标签1_,
                组合框1_,   标签7_,      组合框操作_, 按钮1_, 合并点击1_, 合并点击3_,
                合并点击2_, 列表框来源_, 列表框目标_, 按钮4_, 选择框1_,   标签4_,
                标签5_,     标签10_,     标签11_,     标签2_},
      handlers_(controls_, catalogues, Pause([this] { pause_(); })) {}

MainWindow::~MainWindow() {
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY to onMessage before it returns, so it must
    // run while the members still exist. The fonts follow once no control uses them.
    if (hwnd_) DestroyWindow(hwnd_);
    if (font_) DeleteObject(font_);
    if (instructionsFont_) DeleteObject(instructionsFont_);
}

bool MainWindow::create(int showCommand) {
    initCommonControlsOnce();
    // The class is registered once per process and shared by every MainWindow; a failed attempt is
    // remembered and not repeated.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &MainWindow::windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = loadAppIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
        wc.hIconSm = loadAppIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Win32 takes a system colour in place of a brush only as its index plus one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = MainWindow::className();
        return RegisterClassExW(&wc) != 0;
    }();
    // One object holds one window at a time: a second call fails while the first window lives.
    if (!registered || hwnd_) return false;

    // Passing this lets windowProc find the object while CreateWindowExW is still running;
    // WM_CREATE is handled before the call returns.
    HWND created = CreateWindowExW(kWindowExStyle, className(), L"Cobranth", kWindowStyle,
                                   CW_USEDEFAULT, CW_USEDEFAULT, kWindowWidth96, kWindowHeight96,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!created) return false;
    ShowWindow(created, showCommand);
    UpdateWindow(created);
    return true;
}

// Finds the object behind a window: WM_NCCREATE brings it in the creation parameters and stores it
// in the window's user data, where later messages read it.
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
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE and have no object yet.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->onMessage(message, wParam, lParam);
}

LRESULT MainWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Returning -1 makes Windows destroy the half-built window and CreateWindowExW return
            // null, so create() reports false.
            if (!createChildren()) return -1;
            applyDpi(dpiForWindow(hwnd_), true);
            handlers_.onCreated();
            return 0;
        case WM_COMMAND:
            // A control's notification carries the control's handle in lParam.
            if (lParam != 0) onCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_DPICHANGED: {
            // A forced DPI stays forced when the window crosses monitors.
            if (dpiOverride()) return 0;
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            // The window takes the suggested rectangle first; applyDpi then sets fonts and layout
            // without centring, so the window stays where the user moved it.
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            applyDpi(LOWORD(wParam), false);
            return 0;
        }
        // Returning 0 in either case keeps the message from DefWindowProcW, which would destroy
        // the window by itself.
        case WM_CLOSE:
            // A running load or merge asks to be let finish; it closes the
            // window itself when it returns.
            if (handlers_.onCloseRequested()) close();
            return 0;
        case WM_DESTROY:
            if (options_.quitOnDestroy) PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            // The default handling still needs hwnd_, so the handles are cleared only after it.
            LRESULT result = DefWindowProcW(hwnd_, message, wParam, lParam);
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            // Handlers still at work when the window went find null handles.
            hwnd_ = nullptr;
            for (HWND& child : children_) child = nullptr;
            for (ChildControl* c : wrappers()) c->attach(nullptr);
            return result;
        }
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

std::array<ChildControl*, kControlCount> MainWindow::wrappers() {
    // In the order of Ctl.
    return {&标签3_,      &按钮3_,      &按钮2_, &选择框2_,   &标签1_,     &组合框1_,
            &标签7_,      &组合框操作_, &按钮1_, &合并点击1_, &合并点击3_, &合并点击2_,
            &列表框来源_, &列表框目标_, &按钮4_, &选择框1_,   &标签4_,     &标签5_,
            &标签10_,     &标签11_,     &标签2_};
}

bool MainWindow::createChildren() {
    std::array<ChildControl*, kControlCount> wrap = wrappers();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const ControlLayout& c = controlLayout(static_cast<Ctl>(i));
        // For a child window the menu argument is its command id, the one WM_COMMAND later brings
        // back to onCommand.
        HWND child =
            CreateWindowExW(0, controlClass(c.kind), c.text, controlStyle(c.kind), c.left96,
                            c.top96, c.width96, c.height96, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlCommandId(c.id))),
                            instance, nullptr);
        if (!child) return false;
        children_[i] = child;
        wrap[i]->attach(child);
    }
    组合框1_.addItem(u"通达信状态池_转移", 1);
    组合框1_.addItem(u"大智慧状态池_转移", 2);
    组合框操作_.addItem(u"覆盖", 1);
    组合框操作_.addItem(u"追加", 2);
    组合框操作_.addItem(u"交集", 3);
    组合框操作_.addItem(u"差集", 4);
    return true;
}

// Runs at creation and again on each DPI change.
void MainWindow::applyDpi(UINT dpi, bool centre) {
    dpi_ = dpi;
    HFONT oldFont = font_, oldInstructions = instructionsFont_;
    font_ = createMessageFont(dpi);
    // The instructions label holds four lines in 52 units; the message font of
    // newer systems is taller than 13 and would cut off the last line.
    const ControlLayout& instructions = controlLayout(Ctl::标签3);
    instructionsFont_ = createFontFittingLines(font_, 4, scaleForDpi(instructions.height96, dpi));
    for (std::size_t i = 0; i < kControlCount; ++i) {
        HFONT font =
            (static_cast<Ctl>(i) == Ctl::标签3 && instructionsFont_) ? instructionsFont_ : font_;
        // A control keeps only the font's handle, not a copy, so the old fonts are deleted after
        // every control has its new one. If no fitted font was made, the instructions label uses
        // the message font.
        if (children_[i])
            SendMessageW(children_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (oldFont) DeleteObject(oldFont);
    if (oldInstructions) DeleteObject(oldInstructions);
    layoutWindow(hwnd_, children_, dpi, centre);
}

void MainWindow::onCommand(int id, int code) {
    // Selections and checks the program makes itself are not the user's.
    if (quietDepth_ > 0) return;
    auto is = [id](Ctl c) { return id == controlCommandId(c); };
    // The codes alone do not name the kind of control: BN_CLICKED equals STN_CLICKED (0) and
    // LBN_SELCHANGE equals CBN_SELCHANGE (1). The id check under each code is what keeps a combo's
    // selection change from reaching the list handlers.
    if (code == BN_CLICKED) {
        if (is(Ctl::按钮1))
            handlers_.onExecute();
        else if (is(Ctl::按钮2))
            handlers_.onClear();
        else if (is(Ctl::按钮3))
            handlers_.refreshLists();
        else if (is(Ctl::按钮4))
            handlers_.onSwap();
        else if (is(Ctl::选择框1))
            handlers_.onSyncClicked();
        else if (is(Ctl::选择框2))
            handlers_.onTopmostClicked();
    } else if (code == LBN_SELCHANGE) {
        if (is(Ctl::列表框来源))
            handlers_.onSourceSelected();
        else if (is(Ctl::列表框目标))
            handlers_.onTargetSelected();
    }
}

void MainWindow::setTopmost(bool topmost) {
    if (!hwnd_) return;
    SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool MainWindow::isTopmost() const {
    // Reads the window's real style, not a remembered wish, so it shows what setTopmost achieved.
    return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool MainWindow::attachDropTarget(Side side) {
    HWND list = control(side == Side::Source ? Ctl::列表框来源 : Ctl::列表框目标);
    if (!list) return false;
    // The shell sends WM_DROPFILES to the list box itself; the subclass hands
    // it to the window.
    UINT_PTR id = side == Side::Source ? kSourceListSubclass : kTargetListSubclass;
    // The id tells listProc which side the list is; the reference data gives it the object.
    if (!SetWindowSubclass(list, &MainWindow::listProc, id, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    DragAcceptFiles(list, TRUE);
    // DragAcceptFiles returns nothing, so the style bit shows whether it worked.
    return (GetWindowLongPtrW(list, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

void MainWindow::close() {
    // WM_NCDESTROY clears hwnd_ during this call, so closing twice does nothing.
    if (hwnd_) DestroyWindow(hwnd_);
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
        case WM_NCDESTROY:
            // A subclass must be removed before its window is gone; the message then goes on to
            // the list box.
            RemoveWindowSubclass(hwnd, &MainWindow::listProc, subclassId);
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Joins the dropped paths into one text. A single C:\a arrives as just that; C:\a and C:\b arrive
// as C:\a CR LF C:\b CR LF, with the last one ended too.
void MainWindow::onDrop(Side side, HDROP drop) {
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::u16string dropped;
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The reported length leaves out the terminating null, so the buffer has one unit more and
        // is then cut to the units copied.
        std::u16string path(static_cast<std::size_t>(length) + 1, u'\0');
        UINT got = DragQueryFileW(drop, i, reinterpret_cast<wchar_t*>(path.data()), length + 1);
        path.resize(got);
        dropped += path;
        // Several items: each path is followed by CR LF.
        if (count > 1) dropped += u"\r\n";
    }
    // The paths are copied by now, so the drop's memory is released before the handlers start,
    // whose work may pump further messages.
    DragFinish(drop);
    if (count == 0) return;
    if (side == Side::Source)
        handlers_.onSourceDrop(dropped);
    else
        handlers_.onTargetDrop(dropped);
}

}  // namespace cobranth::win32
