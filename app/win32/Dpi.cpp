/*
 * Makes the process DPI-aware, finds the DPI to draw at, and creates fonts for it. Newer user32
 * calls are looked up by name at each use, and where one is absent or fails the code falls back to
 * an older call, ending in fixed values such as 96 DPI. Both DPI queries ask dpiOverride first, so
 * a forced value wins over the window's and the system's. The chosen DPI then goes into
 * createMessageFont, whose font can serve as the base for createFontFittingLines.
 */
#include "app/win32/Dpi.h"

#include <cwchar>

namespace cobranth::win32 {

namespace {

template <typename Fn>
Fn userProc(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    // GetProcAddress hands back a generic pointer; the cast names its real type.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetProcessDPIAwareFn = BOOL(WINAPI*)();
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

}  // namespace

void enablePerMonitorDpiAwareness() {
    if (auto set = userProc<SetProcessDpiAwarenessContextFn>("SetProcessDpiAwarenessContext")) {
        // A system that knows the function may still refuse the V2 context, so the older
        // per-monitor one is tried before system-wide awareness.
        if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
        if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return;
    }
    if (auto aware = userProc<SetProcessDPIAwareFn>("SetProcessDPIAware")) aware();
}

UINT dpiOverride() {
    wchar_t value[16] = {};
    DWORD n = GetEnvironmentVariableW(L"COBRANTH_DPI", value, 16);
    // 0 means unset or empty; 16 or more means the value did not fit, so the buffer must not be
    // read.
    if (n == 0 || n >= 16) return 0;
    long dpi = std::wcstol(value, nullptr, 10);
    // Text without leading digits parses as 0 and so counts as no override; "144" gives 144.
    return (dpi >= 72 && dpi <= 480) ? static_cast<UINT>(dpi) : 0;
}

UINT systemDpi() {
    if (UINT forced = dpiOverride()) return forced;
    if (auto get = userProc<GetDpiForSystemFn>("GetDpiForSystem")) {
        if (UINT dpi = get()) return dpi;
    }
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

UINT dpiForWindow(HWND hwnd) {
    if (UINT forced = dpiOverride()) return forced;
    if (auto get = userProc<GetDpiForWindowFn>("GetDpiForWindow")) {
        if (UINT dpi = get(hwnd)) return dpi;
    }
    return systemDpi();
}

HFONT createMessageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    auto forDpi = userProc<SystemParametersInfoForDpiFn>("SystemParametersInfoForDpi");
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
        metrics = NONCLIENTMETRICSW{};
        metrics.cbSize = sizeof(metrics);
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
            // Reported at the system DPI (the override is not the system's).
            HDC screen = GetDC(nullptr);
            int sys = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
            if (screen) ReleaseDC(nullptr, screen);
            if (sys <= 0) sys = 96;
            // Scales from the system DPI to the requested one: -12 at 96 becomes -18 at 144.
            metrics.lfMessageFont.lfHeight =
                MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), sys);
        } else {
            // No metrics at all: a 9-point face of the same family Windows uses.
            metrics.lfMessageFont = LOGFONTW{};
            // Negative asks for character height rather than cell height: 9 points at 96 DPI give
            // -12.
            metrics.lfMessageFont.lfHeight = -MulDiv(9, static_cast<int>(dpi), 72);
            metrics.lfMessageFont.lfWeight = FW_NORMAL;
            metrics.lfMessageFont.lfCharSet = DEFAULT_CHARSET;
            wcscpy_s(metrics.lfMessageFont.lfFaceName, L"Segoe UI");
        }
    }
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

int fontLineHeight(HFONT font) {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    BOOL ok = GetTextMetricsW(screen, &metrics);
    // The font must leave the DC before its owner can delete it.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return ok ? metrics.tmHeight : 0;
}

HFONT createFontFittingLines(HFONT base, int lines, int height) {
    LOGFONTW lf{};
    if (!base || !GetObjectW(base, sizeof(lf), &lf)) return nullptr;
    HFONT font = CreateFontIndirectW(&lf);
    // The sign of lfHeight is kept while its size shrinks. At 6 the loop stops, even if the lines
    // still do not fit.
    int size = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    // Shrinks one pixel at a time: a handful of steps at most.
    while (font && size > 6 && fontLineHeight(font) * lines > height) {
        DeleteObject(font);
        --size;
        lf.lfHeight = lf.lfHeight < 0 ? -size : size;
        font = CreateFontIndirectW(&lf);
    }
    return font;
}

}  // namespace cobranth::win32
