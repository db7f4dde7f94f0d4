#pragma once
// The window's texts are UTF-16 (char16_t); Win32's W calls take wchar_t,
// which is 16-bit UTF-16 on Windows, so the same units pass unchanged.
#include <string>

namespace cobranth::win32 {

inline const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline const wchar_t* wide(const std::u16string& text) { return wide(text.c_str()); }

}  // namespace cobranth::win32
