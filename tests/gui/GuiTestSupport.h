#pragma once
// Driving the real window in-process under Wine: pumping, user-like clicks,
// shell drops and a screenshot.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <shlobj.h>  // DROPFILES

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/win32/MessageLoop.h"
#include "support/TestFiles.h"
#include "text/Gb18030.h"

namespace cobranth::testing {

// Runs the message loop's path for `ms` milliseconds (bounded; no waiting on
// a condition that might never come).
inline void pumpFor(DWORD ms = 60) {
    ULONGLONG end = GetTickCount64() + ms;
    do {
        win32::pumpPendingMessages();
        Sleep(5);
    } while (GetTickCount64() < end);
}

inline std::wstring wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string u16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

inline std::u16string textOf(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    int got = GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(got > 0 ? got : 0);
    return u16(text);
}

inline std::wstring classOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// A child's rectangle in its parent's client coordinates.
inline RECT rectInParent(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline std::vector<std::u16string> listLines(HWND list) {
    std::vector<std::u16string> lines;
    int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        int length = static_cast<int>(SendMessageW(list, LB_GETTEXTLEN, i, 0));
        std::wstring line(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
        line.resize(length);
        lines.push_back(u16(line));
    }
    return lines;
}

// A mouse click on line `index` of a list box, as the user makes it.
inline void clickListLine(HWND list, int index) {
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    pumpFor(20);
}

inline void click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
    pumpFor(20);
}

// Keys as the keyboard sends them, through the system's input queue: they go
// to whatever has the focus when they are read (to the active window, as
// WM_SYSKEYDOWN, when nothing has it). `keys` are pressed in order and let go
// in reverse, so {VK_CONTROL, 'Z'} is Ctrl+Z. Nothing is pumped.
inline void sendKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        inputs.push_back(in);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *key;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Makes `window` the one the keyboard types into, as a click on its caption would.
inline void bringToFront(HWND window) {
    SetForegroundWindow(window);
    SetActiveWindow(window);
    pumpFor(40);
}

// Drops `paths` on `target` as the shell does: a DROPFILES block with wide
// paths, each NUL-terminated, the list ending in one more NUL. The receiver
// frees it with DragFinish.
inline void dropFiles(HWND target, const std::vector<std::filesystem::path>& paths) {
    std::wstring block;
    for (const auto& p : paths) {
        block += p.wstring();
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    SIZE_T bytes = sizeof(DROPFILES) + block.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), block.data(),
           block.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    pumpFor(20);
}

// GB18030 bytes of a UTF-16 text, as pool files hold their captions.
inline std::string gbk(const std::u16string& text) {
    std::string out;
    text::utf16ToGb18030(text, out);
    return out;
}

// A bitmap of w x h pixels in memory to draw or copy into, with its bits
// readable once GdiFlush has run. Rows run top-down for a negative height.
class Canvas {
public:
    Canvas(int w, int h, WORD bitsPerPixel) {
        info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info_.bmiHeader.biWidth = w;
        info_.bmiHeader.biHeight = h;
        info_.bmiHeader.biPlanes = 1;
        info_.bmiHeader.biBitCount = bitsPerPixel;
        info_.bmiHeader.biCompression = BI_RGB;
        dib_ = CreateDIBSection(screen_, &info_, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(memory_, dib_);
    }
    ~Canvas() {
        SelectObject(memory_, old_);
        DeleteObject(dib_);
        DeleteDC(memory_);
        ReleaseDC(nullptr, screen_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC screen() const { return screen_; }
    HDC dc() const { return memory_; }
    const void* bits() const { return bits_; }
    const BITMAPINFOHEADER& header() const { return info_.bmiHeader; }

private:
    HDC screen_ = GetDC(nullptr);
    HDC memory_ = CreateCompatibleDC(screen_);
    BITMAPINFO info_{};
    void* bits_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Which pixel rows of a control hold anything but its background (the colour
// most of its pixels have), as it paints itself into a bitmap.
inline std::vector<bool> paintedRows(HWND control, int* rightmostColumn = nullptr) {
    RECT r{};
    GetClientRect(control, &r);
    int w = r.right, h = r.bottom;
    std::vector<bool> rows(static_cast<std::size_t>(h > 0 ? h : 0), false);
    if (w <= 0 || h <= 0) return rows;
    Canvas canvas(w, -h, 32);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()),
                 PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(canvas.bits());
    std::map<std::uint32_t, int> counts;
    for (int i = 0; i < w * h; ++i) ++counts[pixels[i] & 0xFFFFFF];
    std::uint32_t background = 0;
    int most = -1;
    for (const auto& [colour, n] : counts) {
        if (n > most) most = n, background = colour;
    }
    int rightmost = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((pixels[y * w + x] & 0xFFFFFF) == background) continue;
            rows[static_cast<std::size_t>(y)] = true;
            if (x > rightmost) rightmost = x;
        }
    }
    if (rightmostColumn) *rightmostColumn = rightmost;
    return rows;
}

// Copies the window as it is on the screen into a 24-bit BMP file.
inline bool saveScreenshot(HWND window, const std::filesystem::path& file) {
    RECT r{};
    GetWindowRect(window, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    Canvas canvas(w, h, 24);  // bottom-up, as BMP files store it
    BitBlt(canvas.dc(), 0, 0, w, h, canvas.screen(), r.left, r.top, SRCCOPY);
    GdiFlush();
    DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) / 4) * 4;
    DWORD imageBytes = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;  // "BM"
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + imageBytes;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
    bytes.append(reinterpret_cast<const char*>(&canvas.header()), sizeof(BITMAPINFOHEADER));
    if (canvas.bits()) bytes.append(static_cast<const char*>(canvas.bits()), imageBytes);
    writeBytes(file, bytes);
    return w > 0 && h > 0;
}

}  // namespace cobranth::testing
