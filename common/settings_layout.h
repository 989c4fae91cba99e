#pragma once
// Every registry key and value the suite reads or writes, with its hive, so that no
// program spells one by hand. Key and value names compare without letter case; the
// spellings here are the ones the programs write.
//
// Flags: some values use "1"/"0", others "true"/"false" (noted per value); readers
// compare exactly. A value counts as not set when ReadRegString gives "" or
// "nicht gefunden"; every reader has its own fallback.

namespace Settings {

inline constexpr const char* HKCU = "HKCU";
inline constexpr const char* HKLM = "HKLM";
inline constexpr const char* HKCR = "HKCR";

// ---- HKCU and HKLM "software\quarn\morvane": the suite's own settings ----
inline constexpr const char* kSuiteKey = "software\\quarn\\morvane";
inline constexpr const char* kMakerKey = "software\\quarn";  // removed after the suite key on uninstall

// HKCU, per user.
inline constexpr const char* kLanguage = "language";       // "1" German .. "4" Dutch; first character counts
inline constexpr const char* kLanguageSetup = "Language";  // the same value, as Setup and the settings window spell it
inline constexpr const char* kDebug = "Debug";             // "1": converter and assistant write their logs
inline constexpr const char* kDebugSetup = "DebugSetup";   // "1": Setup writes its log (set by an administrator)
inline constexpr const char* kVersion = "Version";         // converter version stamp, message 5
inline constexpr const char* kGswin32c = "gswin32c";       // full path of Ghostscript's console program
inline constexpr const char* kParam = "Param";             // leading part of the Ghostscript command line
inline constexpr const char* kPdfVersion = "PdfVersion";   // "1.2", "1.3", "1.4"
inline constexpr const char* kPdfQuality = "PdfQuality";   // "screen", "default", "printer", "prepress"
inline constexpr const char* kPdfFontRes = "PdfFontRes";   // "300", "600", "1200"
inline constexpr const char* kPdfImageRes = "PdfImageRes"; // decimal text
inline constexpr const char* kOpenpdf = "Openpdf";         // "true" / "false" (or "0")
inline constexpr const char* kOutputDisable = "OutputDisable";  // "1" / "0"
inline constexpr const char* kNotKillPDF = "NotKillPDF";   // "true" / "false"
inline constexpr const char* kAutoRun = "AutoRun";         // "true" / "false"
inline constexpr const char* kDelPs = "DelPs";             // "true" / "false"
inline constexpr const char* kOutputLastDir = "OutputLastDir";
inline constexpr const char* kPsFor = "PsFor";             // author name for the %%For: line
inline constexpr const char* kNoAutoConvert = "NoAutoConvert";  // "1" / "0"
inline constexpr const char* kPDFJoinSize = "PDFJoinSize";  // "<height>#<width>" in twips

// HKCU and HKLM: the user's value wins over the machine's.
inline constexpr const char* kWorkingDir = "MorvaneWorkingDir";
inline constexpr const char* kOutputDir = "MorvaneOutputDir";

// HKLM, for all users (written by Setup).
inline constexpr const char* kInstallDir = "InstallDir";
inline constexpr const char* kMvmailer = "mvmailer";
inline constexpr const char* kTerminalServer = "TerminalServer";  // "1": shared working folder
inline constexpr const char* kDefaultValue = "*";  // the scratch value of the settings window's rights test

// ---- Windows keys written by Setup ----
inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Morvane";
inline constexpr const char* kUninstallString = "UninstallString";
inline constexpr const char* kDisplayName = "DisplayName";
inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValue = "MorvaneAssistent";
inline constexpr const char* kPsExtKey = ".ps";    // HKCR, default value "Morvane"
inline constexpr const char* kPrnExtKey = ".prn";  // HKCR, default value "Morvane"
inline constexpr const char* kProgId = "Morvane";
inline constexpr const char* kProgIdShell = "Morvane\\shell";
inline constexpr const char* kProgIdOpen = "Morvane\\shell\\open";
inline constexpr const char* kProgIdCommand = "Morvane\\shell\\open\\command";

// ---- Keys of Windows and other software that the suite only reads ----
inline constexpr const char* kInternationalKey = "Control Panel\\International";  // HKCU
inline constexpr const char* kLocale = "locale";
inline constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";  // HKCU
inline constexpr const char* kDesktop = "Desktop";
inline constexpr const char* kHtmlOpenKey = "htmlfile\\shell\\open\\command";  // HKCR, default value
inline constexpr const char* kAfplGhostscriptKey = "software\\afpl ghostscript";  // HKLM
inline constexpr const char* kGnuGhostscriptKey = "software\\gnu ghostscript";    // HKLM
inline constexpr const char* kGsDll = "GS_DLL";
inline constexpr const char* kNtVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";  // HKLM
inline constexpr const char* kCurrentBuildNumber = "CurrentBuildNumber";
inline constexpr const char* kPortsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";  // HKLM
inline constexpr const char* kMailClientsKey = "Software\\Clients\\Mail";  // HKLM, default value
inline constexpr const char* kOutlookExpressKey = "Software\\Clients\\Mail\\Outlook Express";
inline constexpr const char* kDllPath = "DllPath";
inline constexpr const char* kMozillaCommandKey = "SOFTWARE\\Clients\\Mail\\Mozilla\\shell\\open\\command";
inline constexpr const char* kMsgfileCommandKey = "msgfile\\shell\\open\\command";  // HKCR

}  // namespace Settings
