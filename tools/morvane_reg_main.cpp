/*
 * Passes the arguments after the program name, along with the standard streams, to regtool::run
 * and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/reg_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return regtool::run(args, std::cout, std::cerr, std::cin);
}
