#pragma once
// Finding Ghostscript in the registry, the title header written before each run, the
// Ghostscript command line, and running a program while the options window shows a
// moving bar and the size of the growing PDF.

#include <string>
#include <vector>

#include "converter/morvane1.h"
#include "converter/pdf_output.h"

namespace Morvane1 {

enum class GsProduct { Afpl, Gnu };

// The full path of the product's "gswin32c.exe", from the last version subkey's
// GS_DLL; "nicht gefunden" when the product key does not exist; "" (or the product
// key's default value when it has no subkeys) when it cannot be derived.
std::string LookupGhostscript(GsProduct product);

// True when the stored path names a Ghostscript console program that is there. The
// path carries the Windows file name; the program's own file has its native name.
bool GhostscriptExists(const std::string& path);

// True when path is a bridge program (bridge: the path of our own, "" = none; any
// other installation's is known by its mark) and the distribution's Ghostscript it
// runs is missing: the bridge alone converts nothing.
bool IsIdleBridge(const std::string& path, const std::string& bridge);

// Start-up's check (step 8): keeps a stored path that names a program that is there;
// otherwise tries AFPL, then GNU Ghostscript from the registry, then a search of the
// drives, and stores what it finds. False (after the log line) when none has it.
bool CheckGhostscript();

// A copy in a recycle bin is no installation: the Windows "RECYCLER" folder, and the
// desktop's Trash here.
bool InRecycleBin(const std::string& path);

// The drive search of the check; a test puts its own in place of the real one, which
// may take minutes. nullptr restores the real one.
using DriveSearch = std::string (*)(const std::string& fileName);
void setDriveSearch(DriveSearch search);

// The title for the header: the file name part of the output name with the
// application prefixes and document extensions removed.
std::string TitleFromOutput(const std::string& outputName);

// The five header lines, each ended by CR LF. A title or author that is not ASCII
// also goes into a DOCINFO pdfmark as a PDF text string (UTF-16BE), since
// Ghostscript copies the comment's bytes into the PDF as they are.
std::string TitleHeaderText(const std::string& title, const std::string& author);

// Writes the header into a fresh file "~<n>.ps" in the `temp` folder and keeps its
// path in state.headerFile. The file is created exclusively, so a file or link that
// appears under the chosen name is never written through; a taken name is skipped.
// "" (and a log line) when no header could be written. With a statusFile, the header
// also writes the number of pages the inputs made into that file (which Ghostscript
// must be permitted to write).
std::string WriteTitleHeader(const std::string& outputName, const std::string& statusFile = "");

// A name as it goes into the command line: unchanged when it begins with a double
// quote (a merge list) or needs no quotes, otherwise in double quotes, with any
// double quote inside escaped so that the name stays one argument.
std::string QuoteIfNeeded(const std::string& name);

// The files a multi-document collection runs ("(<path>) run" lines), when `input`
// is such a collection: a file named "MultiDoc.ps" that holds nothing but those
// lines and empty lines. Empty for any other input. Only plain absolute paths are
// taken; a line whose path could widen the permission (wildcards, "..", the list
// separator) makes the file no collection.
std::vector<std::string> CollectionReads(const std::string& input);

// The collection's files that Ghostscript may read: CollectionReads when every file
// is one the assistant collected for the user who runs the conversion: the
// collection belongs to this user, and each file is a regular file (no link) named
// "<n>.ps", of the collection's owner, in a folder of that owner's that neither group
// nor others may write. Empty otherwise.
std::vector<std::string> PermittedCollectionReads(const std::string& input);

struct GsCommand {
    std::string run;     // the command line that runs
    std::string logged;  // its form in the debug log
};

// Builds the Ghostscript command line from the settings fields. `input` is one file
// name or a merge list; `header` may be "" when no header could be written;
// `permitRead` are files Ghostscript may read besides its inputs, `permitWrite` files
// it may write besides its output.
GsCommand BuildGsCommand(const State& settings, const std::string& input, const std::string& output,
                         const std::string& header, const std::vector<std::string>& permitRead = {},
                         const std::vector<std::string>& permitWrite = {});

enum class ConvertOutcome {
    Made,               // the PDF is complete under its final name
    NotStarted,         // Ghostscript could not be started
    GhostscriptFailed,  // Ghostscript failed for a reason of its own
    NotPostScript,      // the input is neither PostScript nor PDF
    NoPage,             // the input is empty or made no page
    CutOff,             // fewer pages than the input promises: it was cut off
    DiskFull,
    CannotWrite,        // the PDF cannot be created or named in its folder
};

struct ConvertResult {
    ConvertOutcome outcome = ConvertOutcome::GhostscriptFailed;
    int exitCode = -1;  // Ghostscript's; -1 when it did not run
    std::string pdf;    // Made: the PDF's final name
    std::string folder; // DiskFull, CannotWrite: where
    int error = 0;      // CannotWrite: errno
    bool made() const { return outcome == ConvertOutcome::Made; }
};

// Runs one Ghostscript conversion into a hidden file beside `output` and, when it
// made a complete PDF, gives it the final name by `placement`. Nothing else is
// written or removed: a failed run removes only its own hidden file.
ConvertResult ConvertFile(const std::string& input, const std::string& output,
                          const Placement& placement = {});

// "N kB": the file's length in bytes divided by 1000, the fraction cut off; "0 kB"
// when it does not exist or cannot be read.
std::string SizeLabel(const std::string& path);

// Starts a command line and waits until it has ended, moving the bar and showing the
// size of state.progressFile. Returns the exit code, or -1 when it could not start.
int RunAndWait(const std::string& command, int windowStyle);

}  // namespace Morvane1
