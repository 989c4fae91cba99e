#pragma once
// The launcher's only form. It is never shown: loading it reads the command line,
// hands the mail over and ends the program.

#include <string>

namespace Form1 {

inline constexpr const char* kAppTitle = "mvMailer";

// Takes the next argument off the front of the remaining command line: a word up
// to the next blank, or a text in double quotes (without them). No escapes; a
// quoted text without its closing quote runs to the end of the line.
std::string NextToken(std::string& commandLine);

// The usage box's 14 lines, separated by CR LF.
std::string usageText();

// "Morvane: " and the name of the file the argument names, when it names an
// existing file; "Morvane: " alone otherwise.
std::string subjectFor(const std::string& fileArgument);

// The load handler: everything the program does. Gives the exit code (always 0).
int Form_Load(const std::string& commandLine);

}  // namespace Form1
