#pragma once
// Setup's look at the ports and printers that are there: the port list, whether the
// printer's job port exists, whether a printer "Morvane" exists.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Printer2 {

// One entry of the port list, as the spooler's port record of level 2.
struct PortRecord {
    std::string name;  // for a file port its full path
    std::string monitor;
    std::string description;
    std::int32_t portType = 0;
    std::int32_t reserved = 0;
};

inline constexpr int kMaxPorts = 101;  // entries 0 to 100

// The port list, filled by ListPorts; entries past the last port keep what an earlier
// call left there.
extern std::array<PortRecord, kMaxPorts> PortList;

// Fills the port list with the ports of the server ("" = this computer) and returns how
// many the spooler reported (also more than fit; 0 when it reported none or failed).
long ListPorts(const std::string& server);

// The job port of a working folder: workingDir & "/Morvane.ps".
bool JobPortExists(const std::string& workingDir,
                   const std::function<void(const std::string&)>& debugLog = {});

// A printer whose name contains "morvane" in any letter case exists. When the spooler
// cannot list the printers even on the second try, the program ends (ui::End) with
// exit code 1 after one line on stderr; printerExistsStatus() gives nullopt instead.
bool PrinterExists();
std::optional<bool> printerExistsStatus();

}  // namespace Printer2
