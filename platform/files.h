#pragma once
// File operations with the semantics the suite expects of Windows.

#include <string>

namespace platform {

// Renames without ever replacing an existing target (Windows refuses such a rename;
// Linux would replace). Where the file system has no RENAME_NOREPLACE, a hard link and
// the removal of the old name do the same: the link fails on an existing name too.
// 0 on success, else an errno value (EEXIST when the target is there).
int renameNoReplace(const std::string& from, const std::string& to);

}  // namespace platform
