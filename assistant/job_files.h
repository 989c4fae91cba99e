#pragma once
// The file operations of the watcher, with the semantics the suite expects of Windows:
// a rename or move never replaces a file that is there (Windows refuses), and a move
// into a folder on another file system still moves the file.

#include <string>

namespace jobfiles {

// A file (of any kind but a folder) of that name exists.
bool exists(const std::string& path);

// Renames without ever replacing an existing target. 0 on success, else an errno value
// (EEXIST when the target is there).
int renameNoReplace(const std::string& from, const std::string& to);

// Moves a file to a new path that must not exist yet: a rename, or across file systems
// a copy (written under a hidden temporary name beside the target and then renamed
// into place, so no half file ever carries the target's name) and the removal of the
// original. 0 on success, else an errno value; on failure the original stays.
int moveFile(const std::string& from, const std::string& to);

// The file belongs to the user running this program, or to root.
bool ownedByUserOrRoot(const std::string& path);

// Whose job file is there, by the file's owner (the backend gives each job to the user
// who printed it): the job file's name taken by a link, a FIFO or a device is nobody's
// job.
enum class Owner { kNone, kMine, kRoot, kStranger, kNotAFile };
Owner ownerOf(const std::string& path);

// Removes a file; false when it could not (a missing file counts as removed).
bool removeFile(const std::string& path);

}  // namespace jobfiles
