#pragma once
// Setup's making of the printer: directly through the spooler (CreatePrinter), or as
// the Windows version asks for it (InstallPrinter: the printer installation command
// line "rundll32 printui.dll,PrintUIEntry ...", carried out by morvane-printui).

#include <string>

namespace PrinterAdd1 {

// Makes the printer through the spooler with the printer record of level 2 (print
// processor "WinPrint", data type "RAW", priorities 1, not shared). True when the
// spooler made it; platform::spoolerLastMessage() says why not.
bool CreatePrinter(const std::string& printerName, const std::string& driverName, const std::string& portName,
                   const std::string& server, const std::string& comment);

// Makes the printer in the way that suits the Windows version:
// 1. the printer file (PrinterFile()) must exist and a line of it must contain the
//    driver name, letter case counting; otherwise false;
// 2. Windows 95, 98, Me and NT 4.0: CreatePrinter;
// 3. otherwise the printer installation command line (PrintUIInstallCommand), started
//    minimized; after it has ended, up to ten looks 500 ms apart for PrinterExists, then
//    message 68 after every OK until a printer exists. On a desktop where nobody can
//    answer the box (unattended), false after the first box instead of forever.
bool InstallPrinter(const std::string& printerName, const std::string& driverName,
                    const std::string& portName, const std::string& server, const std::string& comment);

// The printer file of Windows: windir & "/inf/ntprint.inf" on the NT family,
// windir & "/inf/msprint.inf" otherwise.
std::string PrinterFile();

// A line of the file (the last one too) contains the driver name, letter case counting.
bool PrinterFileNamesDriver(const std::string& printerFile, const std::string& driverName);

// The NT family with CurrentBuildNumber "1381".
bool IsWinNT4();

// "rundll32 printui.dll,PrintUIEntry /if /f <file> /r "<port>" /m "<driver>" /b "<name>" /z"
std::string PrintUIInstallCommand(const std::string& printerFile, const std::string& printerName,
                                  const std::string& driverName, const std::string& portName);
// "rundll32 printui.dll,PrintUIEntry /dl /n"<name>"" (no blank before the name), as
// the removal deletes the printer.
std::string PrintUIDeleteCommand(const std::string& printerName);

}  // namespace PrinterAdd1
