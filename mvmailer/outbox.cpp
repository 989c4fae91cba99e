/*
 * Keeps private copies of a mail's attachments and clears out old ones. keepCopies makes the
 * outbox (owner only) and a fresh "mail-" folder in it for each call. It copies there each list
 * item that names a regular file and rewrites the list with the copies' paths. removeOldMail
 * deletes "mail-" folders whose own modification time is older than the keep span. Failures go to
 * stderr and fall back to the caller's list.
 */
#include "mvmailer/outbox.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "mvmailer/send_mail1.h"
#include "platform/env.h"

namespace mvmailer {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMailPrefix = "mail-";

void note(const std::string& what, const std::error_code& ec) {
    std::fprintf(stderr, "mvmailer: %s: %s\n", what.c_str(), ec.message().c_str());
}

// The folder for one copy: the mail folder itself, or a numbered folder in it when
// an earlier file of the same mail had the same name.
fs::path placeFor(const fs::path& mailDir, const fs::path& name, std::error_code& ec) {
    // Tries the mail folder, then its subfolders 2, 3 and so on. Two files both named a.pdf become
    // mail-XXXXXX/a.pdf and mail-XXXXXX/2/a.pdf. create_directory reports no error for a folder
    // that already exists.
    for (int n = 1;; ++n) {
        fs::path dir = n == 1 ? mailDir : mailDir / std::to_string(n);
        if (!fs::exists(dir / name, ec) && !ec) {
            fs::create_directory(dir, ec);
            return dir / name;
        }
        if (ec) return {};
    }
}

}  // namespace

std::string outboxDir() {
    return (fs::absolute(platform::cacheDir()) / "outbox").string();
}

std::string keepCopies(const std::string& fileList) {
    std::vector<std::string> items = SendMail1::SplitList(fileList, ";");
    std::vector<bool> isFile;
    bool any = false;
    for (auto& item : items) {
        std::error_code ec;
        isFile.push_back(!item.empty() && fs::is_regular_file(item, ec));
        any = any || isFile.back();
    }
    // With no file to protect, nothing is created.
    if (!any) return fileList;

    std::error_code ec;
    fs::path outbox = outboxDir();
    fs::create_directories(outbox, ec);
    if (!ec) fs::permissions(outbox, fs::perms::owner_all, ec);
    if (ec) {
        note("cannot make the outbox " + outbox.string(), ec);
        return fileList;
    }
    std::string pattern = (outbox / (std::string(kMailPrefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's with a unique suffix and creates the folder owner-only, so two
    // runs cannot get the same folder.
    if (!::mkdtemp(pattern.data())) {
        note("cannot make a mail folder in " + outbox.string(),
             std::error_code(errno, std::generic_category()));
        return fileList;
    }
    fs::path mailDir = pattern;

    std::string result;
    bool copied = false;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string handed = items[i];
        if (isFile[i]) {
            fs::path target = placeFor(mailDir, fs::path(items[i]).filename(), ec);
            if (!ec) fs::copy_file(items[i], target, ec);
            if (!ec) fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
            // A failed copy hands the original path on instead. The partial copy is removed and ec
            // cleared, so the next item is still tried.
            if (ec) {
                note("cannot copy " + items[i] + " into the outbox", ec);
                std::error_code ignored;
                if (!target.empty()) fs::remove(target, ignored);
                ec.clear();
            } else {
                handed = target.string();
                copied = true;
            }
        }
        // Items are rejoined with ";" as SplitList gave them, with the blanks around each one
        // trimmed.
        result += (i ? ";" : "") + handed;
    }
    if (!copied) {
        // When nothing was copied, the empty mail folder is removed and the caller's list is
        // returned untouched.
        fs::remove_all(mailDir, ec);
        return fileList;
    }
    return result;
}

void removeOldMail(std::chrono::seconds keep) {
    std::error_code ec;
    fs::directory_iterator it(outboxDir(), ec), end;
    std::time_t limit = std::time(nullptr) - std::time_t(keep.count());
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        struct stat st;
        // Only our own mail folders; a link of that name is not followed.
        if (p.filename().string().rfind(kMailPrefix, 0) != 0) continue;
        // A folder's mtime changes when entries are added or removed inside it, not when a file in
        // it is rewritten.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_mtime >= limit) continue;
        std::error_code removeEc;
        fs::remove_all(p, removeEc);
        if (removeEc) note("cannot remove " + p.string(), removeEc);
    }
}

}  // namespace mvmailer
