#pragma once
// Searching the local drives for a file. Drives are mounted file systems
// (platform/drives.h): "/" first, then the other mount points.

#include <string>
#include <vector>

namespace FindFile1 {

// The drives to search, in the platform's order: those IsSearchDrive() accepts.
std::vector<std::string> ListSearchDrives();

// True when the drive's type is fixed (3) or "no root directory" (1); removable,
// remote, CD-ROM and RAM-disk drives are not searched.
bool IsSearchDrive(const std::string& drive);

// The full path of the first file of that name (letter case ignored; a program of the
// suite also under its native name, so "gswin32c.exe" finds "gswin32c") in the tree
// below root, or "". A folder's files come before its subfolders, both in name
// order. The search stays on root's file system, never enters /proc, /sys or /dev,
// never follows a symbolic link to a folder and visits no folder twice. Pending
// window events run once before and once after it.
std::string SearchDriveForFile(const std::string& root, const std::string& fileName);

// SearchDriveForFile over ListSearchDrives() in order; the first hit ends the search.
std::string FindFileOnDrives(const std::string& fileName);

}  // namespace FindFile1
