/*
 * Changes how the CUPS server handles a printer, through IPP requests and through cupsd.conf,
 * which travels to and from the server's administration resource by way of a private temporary
 * file. withJobPolicy and withoutJobPolicy edit only the text between the two marker lines.
 * applyJobPolicy and removeJobPolicy read the configuration, upload it only when the edit changed
 * it, then wait for the reload the upload sets off. Every request opens its own connection. The
 * printer is checked first, since CUPS-Add-Modify-Printer would otherwise create it.
 */
#include "platform/cups_policy.h"

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/cups_client.h"

namespace platform {

namespace {

// withoutJobPolicy finds our block by these exact texts, so changing them would leave blocks
// already written unfound.
const char* const kBegin = "# Morvane: jobs only in the printing user's own name (begin)";
const char* const kEnd = "# Morvane: jobs only in the printing user's own name (end)";
const char* const kConfResource = "/admin/conf/cupsd.conf";

using cupsclient::Http;

Http connectToServer() {
    return cupsclient::connect();
}

std::string lastCupsError() {
    const char* text = cupsLastErrorString();
    return text ? text : "unknown error";
}

// A private file for the configuration on its way to and from the server.
class TempFile {
public:
    // mkstemp replaces the six X with a unique name and creates the file readable only by us;
    // TMPDIR counts only when it is an absolute path.
    TempFile() {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/morvane-cupsd.XXXXXX";
        fd_ = ::mkstemp(path_.data());
    }
    // Only a file that was created is closed and removed, so a failed mkstemp leaves nothing to
    // clean up.
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
    }
    // Not copyable: two owners would close and unlink the same file twice.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// Fetches cupsd.conf into the temporary file, then reads it back by its path; `text` is left
// untouched on every failure.
bool readServerConf(std::string& text, std::string& error) {
    Http http = connectToServer();
    if (!http) {
        error = std::string("the CUPS server ") + cupsServer() + " cannot be reached";
        return false;
    }
    TempFile file;
    if (!file.ok()) {
        error = "no temporary file for the CUPS configuration";
        return false;
    }
    http_status_t st = cupsGetFd(http.get(), kConfResource, file.fd());
    if (st != HTTP_STATUS_OK) {
        error = std::string("CUPS does not hand out its configuration (") + httpStatus(st) + ")";
        return false;
    }
    std::ifstream in(file.path(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Sends the configuration; the connection it went over stays open in `kept`, so that
// the caller can see the server close it when it reloads.
bool writeServerConf(const std::string& text, Http& kept, std::string& error) {
    kept = connectToServer();
    if (!kept) {
        error = std::string("the CUPS server ") + cupsServer() + " cannot be reached";
        return false;
    }
    TempFile file;
    // A short write counts as failure, so the server is never sent a cut-off configuration.
    if (!file.ok() || ::write(file.fd(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        error = "no temporary file for the CUPS configuration";
        return false;
    }
    ::lseek(file.fd(), 0, SEEK_SET);
    // The descriptor was rewound just above because the write left it at the end and cupsPutFd
    // sends from where it stands; 201 Created and 200 OK both mean the text was taken.
    http_status_t st = cupsPutFd(kept.get(), kConfResource, file.fd());
    if (st != HTTP_STATUS_CREATED && st != HTTP_STATUS_OK) {
        error = std::string("CUPS does not take the changed configuration (") + httpStatus(st) + ")";
        return false;
    }
    return true;
}

// The server takes a new configuration by a reload, which closes every client's
// connection: the one the configuration went over shows when that happened. Then the
// server is waited for until it answers again.
void waitForReload(Http& kept) {
    using Clock = std::chrono::steady_clock;
    // One 30-second deadline covers both waits: if the close shows after 2 s, 28 s remain for the
    // server to answer again.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    int fd = httpGetFd(kept.get());
    for (;;) {
        // The time left is worked out on each turn, so a poll cut short by a signal resumes with
        // the rest and never stretches the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // When time runs out before any close is seen, the reconnect wait is skipped and `kept`
        // stays with the caller.
        if (left <= 0) return;
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
        char c;
        // Readiness alone is not a close: a one-byte peek that yields no data (0 for an orderly
        // close, an error otherwise) counts as dropped; a byte that is there stays unread.
        if (p.revents && ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) break;
    }
    // Our end is closed before reconnecting, since the server has already dropped it.
    kept.reset();
    while (Clock::now() < deadline) {
        // Each probe connection is closed again at once; the first that opens ends the wait, tried
        // every 50 ms.
        if (connectToServer()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string printerUri(const std::string& printer) {
    char uri[HTTP_MAX_URI];
    // The queue's URI under /printers/, with the name encoded as a URI path needs.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.c_str());
    return uri;
}

// CUPS-Add-Modify-Printer makes a printer that is not there: only an existing one may be
// changed, and that is asked before the server's configuration changes.
bool printerExists(const std::string& printer, std::string& error) {
    Http http = connectToServer();
    if (!http) {
        error = std::string("the CUPS server ") + cupsServer() + " cannot be reached";
        return false;
    }
    // Only the status of the answer matters, so just printer-name is asked for.
    ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    // cupsDoRequest consumes the request; the response is freed unread and the outcome comes from
    // cupsLastError.
    ippDelete(cupsDoRequest(http.get(), req, "/"));
    // Statuses up to ok-conflicting-attributes are the successful ones; any other, a connection
    // failure included, is reported as no such printer.
    if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING) return true;
    error = "there is no printer \"" + printer + "\": " + lastCupsError();
    return false;
}

// One printer attribute through CUPS-Add-Modify-Printer. A server that is still reloading
// drops the request or does not know the value yet: asked again for a while when
// retrying. A refusal is an answer.
bool setPrinterAttribute(const std::string& printer, const char* name, const char* value, const char* what,
                         bool retrying, std::string& error) {
    // Without retrying the deadline is now, so the loop makes one attempt; with it, attempts
    // repeat every 200 ms for up to 30 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(retrying ? 30 : 0);
    for (;;) {
        if (Http http = connectToServer()) {
            ipp_t* req = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
            ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).c_str());
            ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
            ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, name, nullptr, value);
            ippDelete(cupsDoRequest(http.get(), req, "/admin/"));
            ipp_status_t status = cupsLastError();
            if (status <= IPP_STATUS_OK_CONFLICTING) return true;
            error = "the printer \"" + printer + "\" does not take the " + what + ": " + lastCupsError();
            // Refusals and an unknown printer end the loop at once; other failures are tried again
            // while time is left, `error` holding the latest reason.
            if (status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
                status == IPP_STATUS_ERROR_NOT_FOUND)
                return false;
        } else {
            error = std::string("the CUPS server ") + cupsServer() + " cannot be reached";
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace

// The existence check comes first because CUPS-Add-Modify-Printer on an unknown name would make a
// new queue.
bool applyFontKeepingRenderer(const std::string& printer, std::string& error) {
    return printerExists(printer, error) &&
           setPrinterAttribute(printer, kRendererDefault, kFontKeepingRenderer, "renderer", false, error);
}

std::string jobPolicyBlock() {
    // The first list holds job and subscription operations for the job's owner and the system
    // group, the second printer and class administration for the system group only, authenticated.
    std::string limitsOf[] = {
        "Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes "
        "Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job "
        "Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job "
        "CUPS-Get-Document",
        "CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class "
        "CUPS-Set-Default CUPS-Get-Devices Pause-Printer Resume-Printer Enable-Printer Disable-Printer "
        "Pause-Printer-After-Current-Job Hold-New-Jobs Release-Held-New-Jobs Deactivate-Printer "
        "Activate-Printer Restart-Printer Shutdown-Printer Startup-Printer Promote-Job Schedule-Job-After "
        "Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs",
    };
    std::string b;
    b += std::string(kBegin) + "\n";
    b += std::string("<Policy ") + kJobPolicyName + ">\n";
    b += "  JobPrivateAccess default\n  JobPrivateValues default\n";
    b += "  SubscriptionPrivateAccess default\n  SubscriptionPrivateValues default\n";
    // Submitting a job needs a user that CUPS has checked; the rest is as usual.
    b += "  <Limit Create-Job Print-Job Print-URI Validate-Job>\n";
    b += "    AuthType Default\n    Require valid-user\n    Order deny,allow\n  </Limit>\n";
    b += "  <Limit " + limitsOf[0] + ">\n    Require user @OWNER @SYSTEM\n    Order deny,allow\n  </Limit>\n";
    b += "  <Limit " + limitsOf[1] + ">\n    AuthType Default\n    Require user @SYSTEM\n";
    b += "    Order deny,allow\n  </Limit>\n";
    b += "  <Limit Cancel-Job CUPS-Authenticate-Job>\n    Require user @OWNER @SYSTEM\n";
    b += "    Order deny,allow\n  </Limit>\n";
    b += "  <Limit All>\n    Order deny,allow\n  </Limit>\n";
    b += "</Policy>\n";
    // The block ends with a newline after the end marker, which withoutJobPolicy removes along
    // with it.
    b += std::string(kEnd) + "\n";
    return b;
}

std::string withoutJobPolicy(const std::string& conf) {
    // Only the first begin marker counts, and the end marker is searched after it; a second block
    // further down would stay.
    std::size_t begin = conf.find(kBegin);
    if (begin == std::string::npos) return conf;
    std::size_t end = conf.find(kEnd, begin);
    if (end == std::string::npos) return conf;  // a block someone cut up: left as it is
    end += std::string(kEnd).size();
    // Example: "A\n" + block + "B\n" loses the block with its closing newline and gives "A\nB\n".
    if (end < conf.size() && conf[end] == '\n') ++end;
    return conf.substr(0, begin) + conf.substr(end);
}

std::string withJobPolicy(const std::string& conf) {
    // Removing before appending means a block already at the end comes back identical, so
    // applyJobPolicy sees no change; a block elsewhere moves to the end.
    std::string text = withoutJobPolicy(conf);
    // The begin marker must start a line of its own; an empty text gets no newline and becomes the
    // block alone.
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text + jobPolicyBlock();
}

bool applyJobPolicy(const std::string& printer, std::string& error) {
    // The printer is checked before the configuration is touched, so an unknown name leaves
    // cupsd.conf as it was.
    if (!printerExists(printer, error)) return false;
    std::string conf;
    if (!readServerConf(conf, error)) return false;
    std::string wanted = withJobPolicy(conf);
    // Only a changed text is uploaded, since each upload makes the server reload and drop every
    // client's connection.
    if (wanted != conf) {
        Http kept;
        if (!writeServerConf(wanted, kept, error)) return false;
        waitForReload(kept);
    }
    // Retrying covers a server still coming back from the reload or not yet knowing the policy
    // name.
    return setPrinterAttribute(printer, "printer-op-policy", kJobPolicyName, "policy", true, error);
}

bool removeJobPolicy(std::string& error) {
    std::string conf;
    if (!readServerConf(conf, error)) return false;
    std::string wanted = withoutJobPolicy(conf);
    // Nothing to take out means nothing to send and no reload to wait for.
    if (wanted == conf) return true;
    Http kept;
    if (!writeServerConf(wanted, kept, error)) return false;
    waitForReload(kept);
    return true;
}

}  // namespace platform
