#pragma once
// What the bridge changes in a Windows Ghostscript command line before today's gs
// runs it. Everything else passes through untouched and in order.

#include <string>
#include <vector>

namespace gsbridge {

// PostScript that defines .setpdfwrite where gs no longer has it. The old operator
// only raised the VM threshold so that big jobs collect garbage less often; the
// definition does the same and nothing else.
extern const char* const kSetPdfWriteDefinition;

// The arguments for gs (without the program name):
// * A -d/-s/-D/-S switch whose name ends at "#" gets "=" there ("-sDEVICE#pdfwrite"
//   -> "-sDEVICE=pdfwrite"). gs would take "#" itself, but it looks for "=" first,
//   so "-sOutputFile#C=D.pdf" would name a parameter "OutputFile#C"; after the
//   change the file name keeps every "=" and "#" of its own.
// * The first -c section that uses .setpdfwrite starts with kSetPdfWriteDefinition.
std::vector<std::string> translateArguments(const std::vector<std::string>& args);

}  // namespace gsbridge
