#pragma once
// The converter's command-line forms: what the options window's label says and how
// the program starts (Form1's load), and the input and output names a conversion
// takes from the same text.
//
// The command line is the text after the program's name, unchanged. Its switches
// are "/a", "/m", "/q /o" and "config". On Windows a "/" could only be a switch; here
// every path is full of them ("/home/anna/...", "/media/..."), so "/a" and "/m"
// count only as words of their own: outside double quotes, at the start or after a
// blank, and followed by a blank or the end.

#include <string>

namespace Morvane1 {

// Where the switch "/a" (or "/m") begins, or npos.
size_t findSwitch(const std::string& commandLine, const std::string& sw);

// Starts with "/m" as the switch (case-sensitive unless ignoreCase).
bool isMergeForm(const std::string& commandLine, bool ignoreCase);
// Its first six characters, lower-cased, are "/q /o ".
bool isQuietForm(const std::string& commandLine);

struct StartMode {
    std::string label;          // Label1
    bool quiet = false;         // Check1 and Check3 disabled
    bool forceAutoRun = false;  // AutoRun = "true" and Check2 ticked
    bool config = false;        // Command1 disabled
};

// The first matching row of the start-up table (texts from the message table).
StartMode StartModeFor(const std::string& commandLine);

// The automatic start waits 250 ms (instead of counting down) for these forms.
bool StartsWithoutCountdown(const std::string& commandLine);

// ---- Names for the conversion ----

struct QuietNames {
    bool ok = false;  // false when the text names no ".pdf"
    std::string output;
    std::string input;
};
// "/q /o <output.pdf> <input>": the prefix and the first ".pdf" are found without
// regard to letter case, and both names keep their letter case.
QuietNames QuietFormNames(const std::string& commandLine);

struct MergeNames {
    bool ok = false;  // false without a closing quote, a name or an input
    std::string output;
    std::string inputList;  // the quoted names as one text, unchanged
};
// "/m "<output.pdf>" "<in1>" ...".
MergeNames MergeFormNames(const std::string& commandLine);

// The input name of the single-file form, with its double quotes if it had them.
std::string SingleInputName(const std::string& commandLine);

std::string StripQuotes(const std::string& name);

// The PDF's name beside the input: brief.ps -> brief.pdf, x.prn -> x.prn.pdf,
// notes.txt -> notes.txt.pdf. Only the file name is looked at, so the PDF always
// lands in the input's own folder.
std::string OutputNameFor(const std::string& inputWithoutQuotes);

// The numbering rule: "(" and ")" become "[" and "]" in the file name, then the first
// free name of brief.pdf, brief(1).pdf, ... brief(1000).pdf, then random numbers.
// The folder stays as it is.
std::string NumberedOutputName(const std::string& outputFile);

// The candidate after `fileName` in the numbering sequence (file name only).
std::string NextNumberedName(const std::string& fileName);

}  // namespace Morvane1
