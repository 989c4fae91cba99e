/*
 * Runs PrintUIEntry on the command line; its result is the exit code.
 */
#include <iostream>

#include "platform/process.h"
#include "printui/print_ui_entry.h"

int main(int argc, char** argv) {
    return printui::PrintUIEntry(platform::commandLine(argc, argv), std::cerr);
}
