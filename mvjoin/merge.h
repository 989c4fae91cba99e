#pragma once
// What the joiner hands to the converter, and how it keeps its window size: plain
// functions, so the rules are tested without a window.

#include <optional>
#include <string>
#include <vector>

namespace mvjoin {

// The converter's path: the registered install folder and "morvane.exe" (the process
// layer maps the Windows name to the program file). "" when no folder is registered.
std::string ConverterPath(const std::string& installDir);

// The merge form: the converter's path (quoted only when it holds a blank), " /m ",
// the output in double quotes, a blank, and every input in double quotes followed by a
// blank. An input keeps to one argument whatever its name holds: a double quote in it,
// and backslashes before a quote, are escaped as the converter's command-line split
// reads them back. For names without such characters the text is exactly
// "<converter> /m "<out>" "<in1>" "<in2>" ".
std::string MergeCommandLine(const std::string& converter, const std::string& output,
                             const std::vector<std::string>& inputs);

// The converter reads the output name up to its first double quote, so a name with one
// cannot be handed over.
bool OutputNameCanTravel(const std::string& output);

// Visual Basic's Val: the number at the start of the text (blanks skipped), 0 when
// there is none.
double Val(const std::string& text);

// A number as Visual Basic writes a Single in text form: "6780", "6780.5".
std::string NumberText(double value);

// PDFJoinSize: "<height>#<width>" in twips.
std::string SizeText(double height, double width);
struct WindowSize {
    double height;
    double width;
};
// The height before the first "#" and the width after it; nothing without a "#".
std::optional<WindowSize> ParseSize(const std::string& text);

}  // namespace mvjoin
