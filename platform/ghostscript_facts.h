#pragma once
// The distribution's Ghostscript, registered the way the suite expects an installed
// Ghostscript to be registered: HKLM "Software\AFPL Ghostscript", a version subkey,
// and in it GS_DLL naming "gsdll32.dll" in the folder of our bridge program
// gswin32c. The suite only cuts GS_DLL at "gsdll32.dll" and puts "gswin32c.exe" in
// its place, so the marker file itself need not exist; the bridge must.

#include <string>
#include <vector>

#include "registry_facts.h"

namespace platform {

inline constexpr const char* kGhostscriptProductKey = "Software\\AFPL Ghostscript";
inline constexpr const char* kGhostscriptBridgeName = "gswin32c";
// Every bridge program carries this text, so that a bridge of another installation
// (found on the disks or stored by an earlier run) is known for what it is.
inline constexpr const char kGhostscriptBridgeMark[] =
    "MorvaneGhostscriptBridge/1: runs the distribution's gs";

// The Ghostscript to run: $MORVANE_GS when set (a path, or a name looked up on
// PATH), else "gs" on PATH. "" when that names no executable file. A set but
// unusable MORVANE_GS does not fall back to PATH: an explicit choice stays explicit.
std::string ghostscriptProgram();

// What `<program> --version` prints ("10.00.0"), or "" when it cannot be run, fails
// or prints no version. Each program is run at most once per process.
std::string ghostscriptVersion(const std::string& program);

// The version subkey as the installers named it: major and minor ("10.00.0" ->
// "10.00", "8.71" -> "8.71"). "" for text that is not a version.
std::string ghostscriptVersionKey(const std::string& version);

// The bridge program in programDir, else in programDir/../libexec/morvane; "" when
// neither holds an executable gswin32c.
std::string ghostscriptBridgeIn(const std::string& programDir);
// The same for the folder of the running program.
std::string ghostscriptBridge();

// Whether the program file is a bridge (of any installation): it carries
// kGhostscriptBridgeMark. Reads the file; false when it cannot be read.
bool isGhostscriptBridge(const std::string& programFile);

// A bridge converts nothing while the gs it runs (ghostscriptProgram(), which every
// bridge looks up the same way) is missing: such a program does not count as Ghostscript.
bool isIdleGhostscriptBridge(const std::string& programFile);

// The facts for a program in programDir: the product key's default value and the
// version subkey's GS_DLL when both the bridge and a working Ghostscript are there,
// nothing otherwise. The provider ghostscriptFacts (declared with the other
// providers) gives them for the running program.
void ghostscriptFactsIn(const std::string& programDir, std::vector<RegistryFact>& out);

}  // namespace platform
