#pragma once
// Reading a print job's comment lines and turning its title into a file name.
//
// A job is PostScript text. Its lines end at CR LF or a lone CR; a lone LF does not end
// a line, so a job written with LF line ends reads as one long line and only the cut
// at LF in the derivations keeps the title alone. The readers here find the first
// "line" holding a keyword without loading the job: they stream it and stop at the
// keyword, which gives the same text the line-by-line reading gives.
//
// CUPS writes "%%Title:" and "%%For:" as PostScript strings, "(Brief an M\303\274ller)".
// When the text after the comment's name is exactly one such string it is decoded
// first; a title written as plain text is derived as it stands.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace jobnames {

// The longest name part before ".ps": 255 bytes is the file-system limit, and the
// converter's numbered PDF name "<name>(99999999).pdf" must fit in it as well.
inline constexpr std::size_t kMaxStemBytes = 240;

// Where the keyword first occurs (letter case ignored) in a line, or npos.
std::size_t findNoCase(const std::string& text, const std::string& keyword);

struct FoundLine {
    bool opened = false;  // false: the file could not be opened or read
    bool found = false;   // a line holds the keyword
    // The line's text from the keyword's first character up to (without) the next CR or
    // LF, at most kMaxValueBytes of it.
    std::string text;
    // How many lines came before that line (all the lines read, when none holds it).
    long linesBefore = 0;
};
inline constexpr std::size_t kMaxValueBytes = 64 * 1024;

// The first line of the file that contains the keyword (ASCII letters, any case). Only
// a regular file is read, never through a symbolic link, never a FIFO or a device:
// anything else counts as not opened.
FoundLine FindLine(const std::string& path, const std::string& keyword);

// The DSC header comment that begins with `comment` ("%%For:"), letter case as given:
// lines end at CR or LF here, and the search ends with the header ("%%EndComments").
// A word elsewhere in a line ("-dShowAcroForm", a title "Plans for 2026") never counts.
// Read as safely as FindLine; `linesBefore` counts the lines read before it.
FoundLine FindDscComment(const std::string& path, const std::string& comment);

// A PostScript string literal that makes up the whole text (blanks after it allowed):
// "(a\(b\)c)" -> "a(b)c", octal escapes as bytes. nullopt when the text is not one
// (no opening parenthesis at the start, unbalanced, or text after the string).
std::optional<std::string> DecodePsString(const std::string& text);

// The value of a comment as the derivations see it: cut at CR, then LF; when that is a
// PostScript string, its decoded text, cut at CR and LF again.
std::string CommentValue(std::string text);

// Replaces each of the derivation's forbidden characters by "-": ! " % & / = ? ` ´ ° ^
// \ * ' ² ³ { [ ] } < > | @ : ; (and , when withComma), compared as characters of UTF-8
// text. A NUL byte, which no file name can hold, is replaced too.
std::string ReplaceForbidden(const std::string& text, bool withComma);

// The normal watcher's name for a title line: the text 7 characters after "title",
// cut at CR and LF, forbidden characters replaced, control characters blanked,
// "NewPDF.ps" when empty, a three-letter extension dropped, made visible (Visible),
// ".ps" appended. The part before ".ps" is cut to kMaxStemBytes at a character boundary.
std::string DeriveJobName(const std::string& titleLine);

// Multi-document mode: the text after the last ":" and then after the last "/", cut at
// CR, LF and the first ".". This is what the quit request is compared with.
std::string CollectText(const std::string& titleLine);
// Its name: CollectText with the 27 forbidden characters replaced and control characters
// blanked, made visible (Visible: "NewPDF" when empty), ".ps" appended.
std::string DeriveCollectName(const std::string& titleLine);

// The comparison text of a "%%For:" line: the text 5 characters after "for", cut and
// decoded as CommentValue does.
std::string ForValue(const std::string& forLine);

// Each control character (0x01-0x1F, 0x7F, and U+0080-U+009F in UTF-8) becomes a blank:
// a file name with a tab or an escape in it cannot be typed or even seen.
std::string BlankControls(const std::string& text);

// A name part (before ".ps") that every file manager shows: one of nothing but dots and
// blanks becomes "NewPDF", one that begins with a dot gets a leading "_".
std::string Visible(const std::string& stem);

// Cuts text to at most maxBytes without splitting a UTF-8 sequence.
std::string CutToBytes(const std::string& text, std::size_t maxBytes);

// The name made unique in the folder: while prefix + name exists, the text before the
// first ".ps" followed by "I.ps" (Brief.ps, BriefI.ps, BriefII.ps ...). When the name
// would grow past kMaxStemBytes, the character before the run of "I"s gives way, so
// the sequence goes on in the room there is. "" when no free name is left.
std::string UniqueName(const std::string& prefix, const std::string& name,
                       const std::function<bool(const std::string&)>& exists);

}  // namespace jobnames
