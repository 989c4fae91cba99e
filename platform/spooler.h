#pragma once
// The print spooler: the calls the suite makes to list and add ports and printers, with
// CUPS as the spooler.
//
// * A port is what a printer writes to. The local ports ("Local Port" monitor) are file
//   paths, recorded as values under HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Ports",
//   where the suite also reads them directly. The device URIs of the CUPS queues count as
//   ports too: `morvane:<path>` (our backend) as the local port <path>, any other URI as
//   it stands.
// * A printer is a CUPS queue. Its port becomes the device URI (a file port is
//   `morvane:<path>`, %-escaped), its driver name a PPD through the printer driver list
//   (windowsDir()/inf/ntprint.inf, see readDriverFile()).
// * The server is CUPS' default (CUPS_SERVER, client.conf, the system's socket), read
//   afresh by every call; a server name passed to a call ("\\host" or "host") wins.
//
// Calls return a success flag (or a handle) and keep the reason, as Windows keeps its
// last error: spoolerLastError() gives the Windows error number, spoolerLastMessage()
// one sentence for the log. Nothing throws, nothing prompts for a password.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {

// Error numbers of the spooler calls (besides those of registry.h), as on Windows.
enum : long {
    ERROR_GEN_FAILURE = 31,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_INVALID_NAME = 123,
    ERROR_INVALID_LEVEL = 124,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_CANCELLED = 1223,
    RPC_S_SERVER_UNAVAILABLE = 1722,
    ERROR_UNKNOWN_PORT = 1796,
    ERROR_UNKNOWN_PRINTER_DRIVER = 1797,
    ERROR_INVALID_PRINTER_NAME = 1801,
    ERROR_PRINTER_ALREADY_EXISTS = 1802,
    ERROR_UNKNOWN_PRINT_MONITOR = 3000,
};

// The monitor that serves file ports. Only this name is known here (a German Windows
// calls its monitor "Lokaler Anschluss"; callers that try both find the first one).
inline constexpr const char* kLocalPortMonitor = "Local Port";
inline constexpr const char* kLocalPortDescription = "Local Port";
// The monitor named for ports that are other CUPS device URIs.
inline constexpr const char* kCupsPortMonitor = "CUPS";
// The local port store under HKLM.
inline constexpr const char* kPortsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Ports";
// The scheme of our backend's device URIs.
inline constexpr const char* kPortScheme = "morvane";

enum : std::uint32_t {
    PORT_TYPE_WRITE = 0x1,
    PORT_TYPE_READ = 0x2,
    PORT_TYPE_REDIRECTED = 0x4,
    PORT_TYPE_NET_ATTACHED = 0x8,
};

// A port record; level 1 fills only the name.
struct PortInfo {
    std::string name;
    std::string monitor;
    std::string description;
    std::uint32_t portType = 0;
};

// The ports of the local machine (server must be empty): the local port store in its
// order, then the ports of the CUPS queues in queue order, each name once. Level 1 or 2.
// A CUPS server that cannot be reached leaves out the queues' ports and is no failure:
// the local ports do not need it.
bool EnumPorts(const std::string& server, std::uint32_t level, std::vector<PortInfo>& ports);

// Adds a local port (level 1: the record holds only the name) to the monitor "Local
// Port". The name must be an absolute file path that is not a folder ("/x/Morvane.ps").
// Fails with ERROR_UNKNOWN_PRINT_MONITOR for another monitor, ERROR_INVALID_NAME for
// another name, ERROR_ALREADY_EXISTS for a port that is there (in any letter case), and
// ERROR_ACCESS_DENIED when the machine store cannot be written.
bool AddPortEx(const std::string& server, std::uint32_t level, const std::string& portName,
               const std::string& monitorName);

// The monitor's own dialog in which a person types the port's name; then as AddPortEx.
// The dialog belongs to the forms runtime, which registers it with setPortNameDialog();
// without one the call fails with ERROR_NOT_SUPPORTED, and ERROR_CANCELLED when the
// person cancels.
bool AddPort(const std::string& server, const std::string& monitorName);
using PortNameDialog = std::function<bool(const std::string& monitorName, std::string& portName)>;
void setPortNameDialog(PortNameDialog dialog);

enum : std::uint32_t {
    PRINTER_ENUM_DEFAULT = 0x1,
    PRINTER_ENUM_LOCAL = 0x2,
    PRINTER_ENUM_CONNECTIONS = 0x4,
    PRINTER_ENUM_NAME = 0x8,
};
enum : std::uint32_t {
    PRINTER_ATTRIBUTE_SHARED = 0x8,
    PRINTER_ATTRIBUTE_LOCAL = 0x40,
};
enum : std::uint32_t {
    PRINTER_STATUS_PAUSED = 0x1,
    // The queue exists but refuses new jobs (CUPS' printer-is-accepting-jobs false).
    PRINTER_STATUS_NOT_AVAILABLE = 0x1000,
};

// The printer record of level 2. AddPrinter uses the printer, port and driver names,
// the comment, the location and whether it is shared (the attribute and a share name);
// print processor, data type, priorities and the rest have no CUPS counterpart.
struct PrinterInfo {
    std::string serverName;
    std::string printerName;
    std::string shareName;
    std::string portName;
    std::string driverName;  // listed: CUPS' make and model of the queue
    std::string comment;
    std::string location;
    std::string sepFile;
    std::string printProcessor;
    std::string dataType;
    std::string parameters;
    std::uint32_t attributes = 0;
    std::uint32_t priority = 0;
    std::uint32_t defaultPriority = 0;
    std::uint32_t startTime = 0;
    std::uint32_t untilTime = 0;
    std::uint32_t status = 0;
    std::uint32_t jobs = 0;
    std::uint32_t averagePPM = 0;
};

// The printers (CUPS queues) of the server: server "" is the default one. The flags
// (PRINTER_ENUM_LOCAL, ...) all mean the same here. An unreachable server fails with
// RPC_S_SERVER_UNAVAILABLE; a server without queues gives an empty list.
bool EnumPrinters(std::uint32_t flags, const std::string& server, std::vector<PrinterInfo>& printers);

// An open printer: the queue's name on its server. Closing is dropping it.
struct PrinterHandle {
    std::string server;
    std::string name;
    bool valid() const { return !name.empty(); }
};

// Makes the printer: a CUPS queue with the port as device URI, the driver's PPD, the
// comment, enabled and accepting jobs, shared only when asked. An invalid handle on
// failure: ERROR_INVALID_PRINTER_NAME (not a name CUPS takes: blanks, "/", "#", ...),
// ERROR_PRINTER_ALREADY_EXISTS (the queue is left as it is), ERROR_UNKNOWN_PORT (not a
// port EnumPorts lists), ERROR_UNKNOWN_PRINTER_DRIVER (not in the driver list),
// ERROR_ACCESS_DENIED (the server refuses: only root adds printers),
// RPC_S_SERVER_UNAVAILABLE.
PrinterHandle AddPrinter(const std::string& server, const PrinterInfo& info);

// Opens an existing printer (names compare without letter case, as in CUPS); false with
// ERROR_INVALID_PRINTER_NAME when there is none.
bool OpenPrinter(const std::string& printerName, PrinterHandle& handle);
bool ClosePrinter(PrinterHandle& handle);
// Deletes the printer's queue (its pending jobs go with it).
bool DeletePrinter(const PrinterHandle& handle);
// Changes an existing printer from a record of level 2. Only the comment (printer-info)
// and the location have a counterpart that may change here; the other fields are left
// as the queue has them. Fails as OpenPrinter and AddPrinter do.
bool SetPrinter(const PrinterHandle& handle, std::uint32_t level, const PrinterInfo& info);

// The reason of the last failed call of this thread (0 after a success).
long spoolerLastError();
std::string spoolerLastMessage();

// ---- Our own additions ----

// The printer driver list: the file where Windows lists the drivers it can install,
// here windowsDir()/inf/ntprint.inf. Each driver is a line `"<driver name>" = <PPD>`,
// the PPD a model name of CUPS (`drv:///sample.drv/generic.ppd`); lines starting with
// ";" and "[section]" lines are ignored.
struct DriverEntry {
    std::string name;
    std::string model;
};
std::string printerDriverFile();
// False when the file cannot be read.
bool readDriverFile(const std::string& path, std::vector<DriverEntry>& drivers);
// The PPD of a driver name (compared without letter case); "" when it is not listed.
std::string driverModel(const std::vector<DriverEntry>& drivers, const std::string& driverName);

// AddPrinter with the driver taken from another driver list (the printer installation
// command names its own file).
PrinterHandle addPrinterFromDriverFile(const std::string& server, const PrinterInfo& info,
                                       const std::string& driverFile);

// A port as a CUPS device URI: an absolute file path becomes `morvane:` and the path with
// every byte but letters, digits, "-._~/" %-escaped; a URI ("scheme:...") stays as it
// is; anything else gives "".
std::string deviceUriForPort(const std::string& port);
// A device URI as a port: `morvane:/path` (also `morvane:///path`,
// `morvane://localhost/path`, any letter case) gives the decoded path, another URI
// itself; "" for a morvane URI that names no absolute file.
std::string portForDeviceUri(const std::string& uri);

// Whether CUPS takes the name for a queue (1 to 127 bytes, no blank, control character,
// "/", "\", "?", "'", '"', "#" or "@").
bool validPrinterName(const std::string& name);

}  // namespace platform
