#pragma once
// Setup and the users' assistants on a machine with several users: the port folders
// of the users in the working folder, the quit request to every running assistant,
// the assistant started for the desktop user who ran Setup, and the services that run
// assistants on a print server without desktops.

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace UserAssistants {

// The users' own folders in the working folder (where the port puts each user's jobs):
// the folders named after the account that owns them. Links and anything else are not
// taken. Run by another user than root: that user's own folder only.
std::vector<std::string> PortFolders(const std::string& workingFolder);

// Writes the quit request as "Morvane.ps" into each folder and waits at most waitMs
// (real time) until the assistants there took it. A job file waiting in a folder is
// never replaced: the request goes there once that job was taken, or not at all. As
// root the request is root's own file, readable by all, which an assistant honours. A
// request nobody took is taken back, so no assistant started later reads it. Returns
// how many were taken.
int SendQuitRequests(const std::vector<std::string>& folders, unsigned waitMs);

// Ends (SIGTERM) the assistants that still run from the program file in the install
// folder, also from one that was deleted or replaced meanwhile, of every user when run
// as root: those that watch no folder a request reached. Returns how many.
int EndAssistantsRunningFrom(const std::string& installDir);

// The desktop user who ran Setup through sudo or pkexec (SUDO_UID, PKEXEC_UID), not
// root: whom an installation as root starts the assistant for.
std::optional<platform::RunAs> InvokingUser();

// The environment an assistant started for that user gets: the user's own HOME, USER,
// LOGNAME, SHELL and a plain PATH, and from ours only what names the display and the
// language; the user's runtime folder and session bus when they exist.
std::vector<std::string> DesktopEnvironment(unsigned uid, const std::string& name, const std::string& home,
                                            const std::string& shell);

// Hidden job files of killed backends in the port folders (not held by a backend, not
// written to for a while), and quit requests nobody took. Returns how many went.
int ClearDeadJobFiles(const std::string& workingFolder);

// ---- Print servers without desktops ----

// The two unit files, for the install folder and the working folder: a template
// service that runs the assistant headless as the instance's user, and a path unit that
// starts it when that user's job arrives.
std::string AssistantServiceUnit(const std::string& installDir);
std::string AssistantPathUnit(const std::string& workingFolder);
inline constexpr const char* kServiceUnitName = "morvanea@.service";
inline constexpr const char* kPathUnitName = "morvanea@.path";

// Where systemd runs (its runtime folder exists): writes both units into the unit
// folder ($MORVANE_SYSTEMD_UNIT_DIR, else /etc/systemd/system) and reloads systemd.
// False when systemd does not run here or a unit could not be written.
bool InstallSystemdUnits(const std::string& installDir, const std::string& workingFolder);
// Stops the path units and services of every user, removes both files, reloads.
void RemoveSystemdUnits();
std::string SystemdUnitDir();

}  // namespace UserAssistants
