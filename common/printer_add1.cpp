/*
 * Makes the printer either directly through the spooler or by starting the Windows printer
 * installation command line and then confirming the result with Printer2::PrinterExists.
 * InstallPrinter first checks that the printer file names the driver, then chooses the way by
 * IsNtFamily and IsWinNT4. After the command line it waits for the process to end, looks for the
 * printer for a while, and then shows message 68 until a printer appears or nobody is left to
 * answer. giveComment sets the comment afterwards, because the command line cannot carry it.
 */
#include "common/printer_add1.h"

#include <fstream>

#include "common/os_version1.h"
#include "common/printer2.h"
#include "common/registery1.h"
#include "common/texte1.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "ui/application.h"
#include "ui/msgbox.h"
#include "ui/runtime.h"

namespace PrinterAdd1 {
namespace {

// Whether anybody (a person, or a test's script) can still answer a message box.
bool someoneCanAnswer() {
    // pendingInput covers scripted answers that are still queued, so the last loop of
    // InstallPrinter ends once neither a person nor queued input remains.
    auto& backend = ui::detail::Runtime::get().backend();
    return backend.interactive() || backend.pendingInput();
}

}  // namespace

bool CreatePrinter(const std::string& printerName, const std::string& driverName, const std::string& portName,
                   const std::string& server, const std::string& comment) {
    platform::PrinterInfo info;
    info.serverName = server;
    info.printerName = printerName;
    info.portName = portName;
    info.driverName = driverName;
    info.comment = comment;
    info.printProcessor = "WinPrint";
    info.dataType = "RAW";
    info.priority = 1;
    info.defaultPriority = 1;
    // Only whether the handle is valid matters; it is closed at once, so nothing stays open.
    platform::PrinterHandle h = platform::AddPrinter(server, info);
    if (!h.valid()) return false;
    platform::ClosePrinter(h);
    return true;
}

std::string PrinterFile() {
    // windir is read on every call; when it is unset the result is only "/inf/ntprint.inf" or
    // "/inf/msprint.inf".
    return platform::GetEnv("windir") + (OS_Version1::IsNtFamily() ? "/inf/ntprint.inf" : "/inf/msprint.inf");
}

bool PrinterFileNamesDriver(const std::string& printerFile, const std::string& driverName) {
    // Binary mode keeps a trailing CR on each line; a missing or unreadable file fails the first
    // getline, so the result is false.
    std::ifstream in(printerFile, std::ios::binary);
    // A plain substring search that counts letter case: "morvane" does not match "Morvane".
    for (std::string line; std::getline(in, line);)
        if (line.find(driverName) != std::string::npos) return true;
    return false;
}

bool IsWinNT4() {
    // When the value or key is missing, ReadRegString gives "" or "nicht gefunden", neither equals
    // "1381", so the result is false.
    return OS_Version1::IsNtFamily() &&
           Registery1::ReadRegString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                     "CurrentBuildNumber") == "1381";
}

std::string PrintUIInstallCommand(const std::string& printerFile, const std::string& printerName,
                                  const std::string& driverName, const std::string& portName) {
    return "rundll32 printui.dll,PrintUIEntry /if /f " + printerFile + " /r \"" + portName + "\" /m \"" +
           driverName + "\" /b \"" + printerName + "\" /z";
}

std::string PrintUIDeleteCommand(const std::string& printerName) {
    return "rundll32 printui.dll,PrintUIEntry /dl /n\"" + printerName + "\"";
}

namespace {

// The printer installation command line has no place for the comment, so a printer it made
// would show its name as its description; the comment is given to it afterwards.
void giveComment(const std::string& printerName, const std::string& comment) {
    platform::PrinterHandle h;
    // An empty comment or a printer that cannot be opened leaves the printer untouched.
    if (comment.empty() || !platform::OpenPrinter(printerName, h)) return;
    platform::PrinterInfo info;
    std::vector<platform::PrinterInfo> printers;
    // info starts as the printer's current record from the local list, so the level-2 SetPrinter
    // changes only the comment; with no match, info holds nothing but the comment, and with
    // several matches the last one wins.
    if (platform::EnumPrinters(platform::PRINTER_ENUM_LOCAL, "", printers))
        for (const auto& p : printers)
            if (p.printerName == h.name) info = p;
    info.comment = comment;
    platform::SetPrinter(h, 2, info);
    platform::ClosePrinter(h);
}

}  // namespace

bool InstallPrinter(const std::string& printerName, const std::string& driverName,
                    const std::string& portName, const std::string& server, const std::string& comment) {
    const std::string file = PrinterFile();
    // Checked before either way is taken, so no process is started for a driver the file does not
    // name.
    if (!PrinterFileNamesDriver(file, driverName)) return false;  // a missing file names nothing
    if (!OS_Version1::IsNtFamily() || IsWinNT4())
        return CreatePrinter(printerName, driverName, portName, server, comment);

    // If the start fails, the wait is skipped and the polling below runs at once.
    platform::StartResult started = platform::StartProcess(
        PrintUIInstallCommand(file, printerName, driverName, portName), platform::vbMinimizedFocus);
    if (started.ok()) {
        // The installation has no window here; waiting for its end is what watching its
        // window was for.
        platform::ProcessHandle h = platform::OpenProcess(started.pid);
        // Polls once per second with no time limit; a failed exit-code query also ends the wait.
        ui::waitUntil(
            [&] {
                std::uint32_t code = 0;
                return !platform::GetExitCodeProcess(h, code) || code != platform::STILL_ACTIVE;
            },
            ui::kForever, 1000);
        platform::CloseHandle(h);
    }
    // Ten looks: the first at once, then 500 ms apart, at most about 4.5 s. PrinterExists accepts
    // any printer whose name contains "morvane", and it ends the program when the spooler cannot
    // list printers.
    for (int i = 0; i < 10; ++i) {
        if (i > 0) ui::Sleep(500);
        if (Printer2::PrinterExists()) {
            giveComment(printerName, comment);
            return true;
        }
    }
    // Each pass shows the box, looks again, and stops only when a printer exists or nobody can
    // answer; unattended, that means one box and then false.
    for (;;) {
        ui::MsgBox(Texte1::msg(68), ui::vbOKOnly);
        if (Printer2::PrinterExists()) {
            giveComment(printerName, comment);
            return true;
        }
        if (!someoneCanAnswer()) return false;
    }
}

}  // namespace PrinterAdd1
