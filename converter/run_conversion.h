#pragma once
// What "Make PDF" does: reads the command line a second time for the input and the
// output, names the PDF, runs Ghostscript, checks the result, deletes the input when
// the settings say so, and decides how the program goes on.

#include <string>

namespace Morvane1 {

// Runs once per process. Returns only after handing over to the output window; every
// other path ends the program (ProgramEnd) with exit code 0, 1 or 2.
void RunConversion();

// After a successful run: the output window, opening the PDF, or the 30-second wait
// with the finished text.
void Finish();

}  // namespace Morvane1
