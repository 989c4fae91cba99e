#pragma once
// The mail itself: the ";" lists, the default mail program, and the hand-over to the
// back-end that program calls for (Simple MAPI, Lotus Notes or Mozilla).

#include <string>
#include <vector>

#include "mvmailer/simple_mapi.h"

namespace SendMail1 {

// 0 for an empty text; otherwise the separators plus one, less one when the text
// ends in a separator ("a;b" and "a;b;" both hold 2).
int CountListItems(const std::string& text, const std::string& separator);

// The items off the front one by one, blanks removed at both ends; an empty item
// between two separators stays (as an empty text). As many items as CountListItems.
std::vector<std::string> SplitList(const std::string& text, const std::string& separator);

// The default mail program's name as stored (HKLM "Software\Clients\Mail", default
// value), with ReadRegString's sentinels: "nicht gefunden" or "".
std::string DefaultMailClient();

// Chooses the back-end by the default mail program and hands the mail over. Gives
// the Simple MAPI result, 0, or for Lotus Notes and Mozilla when they cannot take
// the mail a failure code. Nobody uses it.
long ComposeMail(const std::string& subject, const std::string& to, const std::string& cc,
                 const std::string& bcc, const std::string& files, const std::string& body);

// ---- The steps of ComposeMail, each on its own ----

enum class Backend {
    LotusNotes,      // the automation object "Notes.NotesSession"
    Mozilla,         // Mozilla's -compose command line
    OutlookExpress,  // Simple MAPI of "Msoe.dll"
    Outlook,         // start Outlook, then Simple MAPI of "Mapi32.dll"
    SimpleMapi,      // Simple MAPI of "Mapi32.dll", with an error box when it fails
};
Backend backendFor(const std::string& defaultMailClient);

// The Simple MAPI records of a mail.
struct MapiMail {
    mvmailer::MapiMessage message;
    std::vector<mvmailer::MapiRecipDesc> recipients;
    std::vector<mvmailer::MapiFileDesc> files;
};
MapiMail mapiMail(const std::string& subject, const std::string& to, const std::string& cc,
                  const std::string& bcc, const std::string& files, const std::string& body);

// Mozilla's arguments as the Windows command line text after the program
// (" -compose subject=...,attachment=..."), and the same as the argument list the
// program is started with: "-compose" and one text of the fields, each value in it
// as it is (the double quotes of the text only keep blanks together on a Windows
// command line). The list never has more than these two items, whatever the values
// hold.
std::string MozillaArguments(const std::string& subject, const std::string& files, const std::string& to,
                             const std::string& body);
std::vector<std::string> mozillaArgv(const std::string& subject, const std::string& files,
                                     const std::string& to, const std::string& body);

// The program of a registered command: between the first two double quotes when it
// begins with one, else before its first blank, else the whole text.
std::string programFromCommand(const std::string& command);

// The mail database of a Notes user: the first character of the name, everything
// after its first blank (the whole name without one), ".nsf".
std::string mailDatabaseName(const std::string& userName);

// The back-ends.
long sendViaSimpleMapi(Backend backend, const std::string& subject, const std::string& to,
                       const std::string& cc, const std::string& bcc, const std::string& files,
                       const std::string& body);
long sendViaLotusNotes(const std::string& subject, const std::string& files, const std::string& to,
                       const std::string& body);
long sendViaMozilla(const std::string& subject, const std::string& files, const std::string& to,
                    const std::string& body);

// The texts of the launcher's own error boxes (title "Error", exclamation icon).
inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kNoMailProgram = "Error: Email Program not found!";
inline constexpr const char* kNoLotusNotes = "Error: Lotus Notes is not available on this computer!";
inline constexpr const char* kLotusNotesFailed = "Error: Lotus Notes could not send the mail!";

}  // namespace SendMail1
