#pragma once
// The shell's file operation (copy, move, delete, rename) with its flags, and the folder
// test built on it. The flags keep the shell's meaning:
//
//   FOF_NOCONFIRMATION   an existing target is replaced, missing folders are made
//   FOF_NOCONFIRMMKDIR   missing folders of the target are made
//   FOF_RENAMEONCOLLISION an existing target stays; the new file gets a free name
//   FOF_ALLOWUNDO        a deletion goes to the desktop's Trash (freedesktop.org)
//   FOF_FILESONLY        a wildcard source takes files only
//
// Where the shell would ask the user (a target to replace, a folder to make) and no flag
// answers for them, the operation fails: nothing here asks. Progress windows and error
// boxes do not exist here; FOF_SILENT and FOF_SIMPLEPROGRESS change nothing.

#include <string>

namespace API_COPY1 {

enum : unsigned { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };

enum : unsigned {
    FOF_MULTIDESTFILES = 0x0001,
    FOF_SILENT = 0x0004,
    FOF_RENAMEONCOLLISION = 0x0008,
    FOF_NOCONFIRMATION = 0x0010,
    FOF_ALLOWUNDO = 0x0040,
    FOF_FILESONLY = 0x0080,
    FOF_SIMPLEPROGRESS = 0x0100,
    FOF_NOCONFIRMMKDIR = 0x0200,
};

// The flags of a mode ("", "silent", "simple", "nodirs"; compared lower-cased; any other
// text gives 0) for copy or for the other functions.
unsigned ModeFlags(const std::string& mode, bool copy);

// The file operation. The source's last part may hold the wildcards "*" and "?"; a
// relative path is taken from the current directory. Copy and move into an existing
// folder put the source in it under its own name, otherwise the target is the new path.
// Files are written beside their target and renamed onto it, so a target is replaced
// whole (also a running program) and a symbolic link there is replaced, not written
// through. 0 on success, else an errno value.
int SHFileOperation(unsigned function, const std::string& from, const std::string& to, unsigned flags);

bool ShellCopy(const std::string& source, const std::string& target, const std::string& mode = "");
bool ShellMove(const std::string& source, const std::string& target, const std::string& mode = "");
bool ShellDelete(const std::string& source, const std::string& mode = "");
bool ShellRename(const std::string& source, const std::string& target, const std::string& mode = "");

// Makes sure the folder exists: copies a probe file "mkd.tmp" into it with ShellCopy
// (which makes every missing folder of the path), removes it again, and answers whether
// the folder exists. The probe is made in the temporary folder, so the test works from a
// read-only source folder and leaves nothing behind. A path that is not absolute names
// no folder here (what a drive that does not exist was on Windows): false.
bool MakeDirectory(const std::string& folder);

}  // namespace API_COPY1
