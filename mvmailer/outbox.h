#pragma once
// The outbox: copies of the files a mail carries, kept for the mail program.
//
// Every way of handing a mail over here only starts the mail program, which reads
// the attachments later, while the converter deletes its PDF as soon as the launcher
// has ended. So the launcher hands over copies in a folder of the user's own
// ($XDG_CACHE_HOME/morvane/outbox, mode 0700), one folder per mail so that every
// file keeps its name. A later run removes what has been there for a week.

#include <chrono>
#include <string>

namespace mvmailer {

inline constexpr std::chrono::hours kOutboxKeep{24 * 7};

// $XDG_CACHE_HOME/morvane/outbox (default ~/.cache/morvane/outbox).
std::string outboxDir();

// Copies each item of the ";" list that names a file into a new mail folder of the
// outbox and gives the list with the copies in their places (items that name no file
// stay as they are). The list comes back unchanged when no item names a file or no
// copy could be made; why goes to stderr.
std::string keepCopies(const std::string& fileList);

// Removes the mail folders that nobody has changed for longer than keep.
void removeOldMail(std::chrono::seconds keep = kOutboxKeep);

}  // namespace mvmailer
