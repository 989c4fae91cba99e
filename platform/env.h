#pragma once
// Environment and well-known folders, as the suite expects to find them.

#include <string>

namespace platform {

// Looks a variable up ignoring letter case, as Windows does. Where nothing is set,
// supplies what Windows always has: OS = "Windows_NT", username (the login name),
// temp and tmp ($TMPDIR or /tmp), windir (windowsDir()), programfiles. A real
// variable always wins, so a test can pretend to be another Windows.
// Returns "" for a variable that is neither set nor supplied.
std::string GetEnv(const std::string& name);

// The login name of the user running this process.
std::string loginName();

// Where the suite keeps files that Windows would have in its own folder (the old
// settings file, the printer driver list): $MORVANE_WINDIR, else windows/ in the
// machine folder ($MORVANE_MACHINE_DIR, default /var/lib/morvane).
std::string windowsDir();

// The machine folder: $MORVANE_MACHINE_DIR or /var/lib/morvane.
std::string machineDir();

// Where debug logs go: $XDG_STATE_HOME/morvane (default ~/.local/state/morvane).
std::string logDir();

// ~/.cache/morvane, ~/.config, the home folder.
std::string cacheDir();
std::string homeDir();

// The folder of programs: /opt for root, ~/.local/opt for everyone else.
std::string programFilesDir();

// The folder of the running program (from /proc/self/exe).
std::string exeDir();

}  // namespace platform
