#pragma once
// The printer's device URI names the port file: morvane:/folder/Morvane.ps.

#include <optional>
#include <string>
#include <string_view>

namespace backend {

inline constexpr std::string_view kScheme = "morvane";

struct PortFile {
    std::string folder;  // absolute; "/" for the root, otherwise without a trailing slash
    std::string name;    // the job file's name inside the folder
};

// Accepts "morvane:/path" and "morvane:///path" (also with the host "localhost"),
// scheme in any letter case, %XX escapes decoded. Anything else gives nullopt and
// says why in `why`.
std::optional<PortFile> portFromDeviceUri(std::string_view uri, std::string& why);

}  // namespace backend
