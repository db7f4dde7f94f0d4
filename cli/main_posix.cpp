/*
 * Passes the arguments after the program name to runProgram, whose result becomes the exit code.
 */
#include <string>
#include <vector>

#include "cli/Program.h"

int main(int argc, char** argv) {
    return cobranth::cli::runProgram(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
