#include "common/printer2.h"

#include <iostream>
#include <vector>

#include "common/os_version1.h"
#include "common/registery1.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "ui/application.h"

namespace Printer2 {

std::array<PortRecord, kMaxPorts> PortList;

namespace {

bool containsIgnoringCase(const std::string& text, const std::string& part) {
    return platform::foldName(text).find(platform::foldName(part)) != std::string::npos;
}

}  // namespace

long ListPorts(const std::string& server) {
    std::vector<platform::PortInfo> ports;
    if (!platform::EnumPorts(server, 2, ports)) return 0;
    for (std::size_t i = 0; i < ports.size() && i < PortList.size(); ++i) {
        auto& p = ports[i];
        PortList[i] = {p.name, p.monitor, p.description, static_cast<std::int32_t>(p.portType), 0};
    }
    return static_cast<long>(ports.size());
}

bool JobPortExists(const std::string& workingDir, const std::function<void(const std::string&)>& debugLog) {
    auto log = [&](const std::string& line) {
        if (debugLog) debugLog(line);
    };
    std::string text;
    if (OS_Version1::IsNtFamily()) {
        // The local port monitor keeps one value per port under this key.
        text = Registery1::ListRegStringNames("HKEY_LOCAL_MACHINE", platform::kPortsKey);
    } else {
        log("018 NumPorts");
        long count = ListPorts("");
        log("018 Port Beschreibung");
        for (long i = 0; i < count && i < kMaxPorts; ++i) {
            const PortRecord& p = PortList[static_cast<std::size_t>(i)];
            text += p.name + " " + p.description + " " + std::to_string(p.portType) + "\r\n";
        }
    }
    return containsIgnoringCase(text, workingDir + "/morvane.ps");
}

std::optional<bool> printerExistsStatus() {
    std::vector<platform::PrinterInfo> printers;
    // Windows asks twice (the second time with a large enough buffer); so do we.
    if (!platform::EnumPrinters(platform::PRINTER_ENUM_LOCAL, "", printers) &&
        !platform::EnumPrinters(platform::PRINTER_ENUM_LOCAL, "", printers))
        return std::nullopt;
    for (auto& p : printers)
        if (containsIgnoringCase(p.printerName, "morvane")) return true;
    return false;
}

bool PrinterExists() {
    if (auto exists = printerExistsStatus()) return *exists;
    // Without the list of printers nothing sensible can follow; the exit code and this
    // line say why the program stopped.
    std::cerr << "the printers cannot be listed: " << platform::spoolerLastMessage() << "\n";
    ui::End(1);
}

}  // namespace Printer2
