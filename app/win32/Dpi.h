#pragma once
// DPI helpers. The newer per-monitor calls are looked up at run time, so the
// exe still starts on systems (and Wine versions) that lack them.
#include <windows.h>

namespace cobranth::win32 {

// Asks for per-monitor (v2) awareness before any window exists; the manifest
// asks too, this covers a copy run without it.
void enablePerMonitorDpiAwareness();

// The DPI forced by the environment variable COBRANTH_DPI (72..480), or 0.
// Lets tests and screenshots under Wine see a scaled window without a second
// monitor.
UINT dpiOverride();

// The DPI the window is drawn at: the override, else the window's own.
UINT dpiForWindow(HWND hwnd);

// The system DPI, for sizes needed before a window exists.
UINT systemDpi();

// A 96-DPI length at `dpi`.
inline int scaleForDpi(int value96, UINT dpi) { return MulDiv(value96, static_cast<int>(dpi), 96); }

// The system's message font at `dpi`; the caller deletes it.
HFONT createMessageFont(UINT dpi);

// `base`, or a smaller size of its face when `lines` lines of it would not fit
// in `height` pixels; the caller deletes the result (never `base` itself).
HFONT createFontFittingLines(HFONT base, int lines, int height);

// The height of one line of `font`, as a static control draws it.
int fontLineHeight(HFONT font);

}  // namespace cobranth::win32
