#pragma once
// The program around runCli: its standard output, its stop signals, its exit
// code. main_win.cpp and main_posix.cpp only turn the arguments into UTF-8.
#include <string>
#include <vector>

namespace cobranth::cli {

int runProgram(const std::vector<std::string>& args);

}  // namespace cobranth::cli
