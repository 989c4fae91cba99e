#pragma once
// The numbered message texts of Setup, the converter and the assistant in their four
// languages, and the rule by which a program picks its language at start.
//
// Language numbers: 1 German, 2 English, 3 Italian, 4 Dutch; 0 while unset.
// Message N always means the cell (N, language); there is no fallback between
// languages, so an unset language shows every message as an empty text.

#include <array>
#include <string>

namespace Texte1 {

inline constexpr int kFirstMessage = 1;
inline constexpr int kLastMessage = 155;
inline constexpr int kRows = kLastMessage + 2;  // rows 0 and kLastMessage + 1 stay empty
inline constexpr int kLanguages = 5;  // languages 0 .. 4; column 0 stays empty

// The addresses the texts name. Message 97 goes to the browser as it stands, so it
// must be a complete address; the download window links use the Ghostscript ones.
inline constexpr const char* kGhostscriptSite = "https://www.ghostscript.com/";
inline constexpr const char* kGhostscriptDownloadHost = "ghostscript.com";
inline constexpr const char* kGhostscriptDownloadPage = "https://ghostscript.com/releases/";
inline constexpr const char* kMakerSite = "https://www.morvane.org/";
inline constexpr const char* kProductPage = "https://www.morvane.org/morvane/";

using Table = std::array<std::array<std::string, kLanguages>, kRows>;

// Filled by FillMessageTable; never shrinks.
extern Table MessageTable;

// The current display language (0 while unset).
extern int language;

// "d", "e", "i" or "nl": the language part of language-specific file names.
extern std::string manualLetter;

// Writes messages 1 to kLastMessage in languages 1 to 4. Message 9 ends with message 8 in the
// language current at this moment, and message 78 names the assistant's real log
// path, so fill again after every change of language (or of XDG_STATE_HOME).
void FillMessageTable();

// manualLetter from language: 1 "d", 2 "e", 3 "i", 4 "nl", anything else "e".
void SetManualLetter();

// The cell (n, language); an empty text outside the table or while language is unset.
const std::string& msg(int n);

// Message 79 with its "- Path" step naming the given working folder:
// "- Path <dir>/Morvane.ps register!". The table's own cell is built with an empty
// folder ("- Path /Morvane.ps register!"), as it is filled at start before any folder
// is known; the assistant shows this function's text after a change of the working
// folder so that the user sees the exact file the printer's port must write.
// One trailing separator of dir is dropped so the path has a single "/".
std::string Message79(const std::string& dir);

// The start-up rule shared by Setup, the converter and the assistant: read HKCU
// "software\quarn\morvane" "language" (lower-cased). Not set ("" or "nicht gefunden"):
// take DetectWindowsLanguage and store it as decimal text under writeName. Otherwise
// its first character "1".."4" chooses; anything else leaves programDefault (Setup 2,
// converter 1, assistant 0). Sets language, fills the table and returns language.
int ChooseStartupLanguage(int programDefault, const std::string& writeName = "language");

// A click on a language flag: set language, store it under writeName, fill the table.
void ChangeLanguage(int newLanguage, const std::string& writeName);

}  // namespace Texte1
