#pragma once
// The PDF's way onto the disk and the checks that decide whether a run made one.
//
// Ghostscript writes into a hidden file beside the final name, created exclusively by
// this run, so that a name under which a PDF appears always holds a complete one, a
// failed or killed run never truncates or removes a file that is not its own, and two
// runs that want the same name never write into each other's file. Only when the
// checks pass does the hidden file get its final name.

#include <string>

namespace Morvane1 {

// ---- Names as Ghostscript reads them ----

// True when the text is well-formed UTF-8 (Ghostscript drops every byte of its
// arguments that is not).
bool IsUtf8(const std::string& text);

// An input name Ghostscript can never take for anything but a file: a name that does
// not begin with "/" gets "./" in front, so that "-x.ps" is no switch, "@x" no
// argument file and "%pipe%..." or "|..." no device.
std::string GsInputName(const std::string& name);

// A merge list (the quoted names as one text) with each name made safe as above;
// unchanged when no name needs it.
std::string GsInputList(const std::string& list);

// The output name for -sOutputFile: "%" doubled, since Ghostscript reads "%d" there
// as the page number.
std::string GsOutputName(const std::string& path);

// ---- The hidden file and the final name ----

struct HiddenPdf {
    std::string path;  // "" when none could be made
    int error = 0;     // errno of the failure
};

// Creates an empty hidden file ".~morvane-<random>.pdf" in the folder of finalPath
// (O_CREAT|O_EXCL|O_NOFOLLOW, the umask's rights, as Ghostscript would create it).
HiddenPdf CreateHiddenPdf(const std::string& finalPath);

struct Placement {
    // false: an existing entry of the name is never replaced; the numbering rule's
    // next name is taken instead, atomically (the "Don't overwrite" setting).
    bool replace = true;
    // A file that is never replaced even when replace is true: the run's own input.
    std::string keep;
};

struct Placed {
    std::string path;  // the PDF's final name ("" when it could not be placed)
    int error = 0;
};

// Gives the hidden file its final name. Without replacing, the name is claimed with
// renameat2(RENAME_NOREPLACE) (or link + unlink where the file system lacks it), and
// a name that is taken meanwhile moves on along the numbering rule.
Placed PlacePdf(const std::string& hidden, const std::string& finalPath, const Placement& placement);

// ---- What came out ----

// The pages the input's DSC comments promise: "%%Pages: N" in its header, or after
// "%%Trailer" at its end for "%%Pages: (atend)".
struct PagePromise {
    bool known = false;    // pages is the promised count
    int pages = 0;
    bool cutOff = false;   // "(atend)" but the trailer that carries the count is missing
    bool dsc = false;      // the input follows the DSC ("%!PS-Adobe-")
    bool endsWithEof = false;  // its last line is "%%EOF"
};
PagePromise PromisedPages(const std::string& inputFile);

// The page count of a PDF as its page tree says (the largest /Count of a /Pages
// node); -1 when the file cannot be read or names none.
int PdfPageCount(const std::string& pdf);

// The PDF ends as a complete one: "startxref" near the end, "%%EOF" last.
bool PdfHasTrailer(const std::string& pdf);

// The first bytes are those of PostScript ("%!", a DOS EPS header, after an optional
// PJL preamble or Ctrl-D) or of a PDF ("%PDF-" in the first KB).
bool LooksLikePostScriptOrPdf(const std::string& file);

// The file system holding path has (next to) no room left for this user.
bool DiskIsFull(const std::string& path);

// ---- Document info ----

bool IsAscii(const std::string& text);

// A PDF text string as a PostScript hex string: "<FEFF" followed by the UTF-16BE
// units and ">". Bytes that are not UTF-8 count as Latin-1; an incomplete sequence at
// the end (a name cut inside a character) is dropped.
std::string PdfTextString(const std::string& text);

}  // namespace Morvane1
