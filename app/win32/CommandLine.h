#pragma once
// What Cobranth.exe was started with: `Cobranth.exe [SOURCE [TARGET]]`, also
// what Explorer passes when files are dropped on the program's icon.
#include <windows.h>

#include <string>
#include <vector>

namespace cobranth::win32 {

// The paths on a whole command line (GetCommandLineW's, program name first),
// in order and without the program name. Read from the wide form, so Chinese
// paths arrive whole on any code page; a relative path is made absolute
// against the current folder, as the shell gives dropped files.
std::vector<std::u16string> commandLinePaths(const wchar_t* commandLine);

}  // namespace cobranth::win32
