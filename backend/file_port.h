#pragma once
// Hands one print job over as the port file, without ever overwriting a job that
// still waits there.

#include <string>

#include "backend/device_uri.h"

namespace backend {

// The exit codes the CUPS scheduler understands from a backend.
enum ExitCode : int {
    kOk = 0,
    kFailed = 1,
    kAuthRequired = 2,
    kHold = 3,
    kStop = 4,
    kCancel = 5,
    kRetry = 6,
    kRetryCurrent = 7,
};

struct Job {
    std::string id;
    std::string user;  // the job's owner: the port file is handed to this user
    std::string title;
    std::string inputFile;  // empty: the job comes on standard input
};

struct WaitPolicy {
    // How long a job waits for a busy port or an unusable port folder before it goes
    // back to CUPS, which runs it again at once.
    int limitSeconds = 60;
    int pollMilliseconds = 250;
};

// The wait limit from MORVANE_BACKEND_WAIT_SECONDS (an administrator can set it with
// SetEnv in cups-files.conf), else the default.
WaitPolicy waitPolicyFromEnvironment();

// Writes the job to a private file in the job user's own folder inside the port's
// folder (<folder>/<user>/, made 0700 for the user when missing, refused when it is a
// link or belongs to anybody else), gives it to the job's user (when running as root)
// and renames it onto the port file there as soon as no earlier job of that user is
// there. Hidden files of killed backends in that folder are removed on the way. Reports progress on stderr as CUPS expects; returns the exit code. What
// may come right by itself ends in kRetryCurrent, never kRetry: CUPS aborts a job
// after JobRetryLimit plain retries.
int deliverJob(const Job& job, const PortFile& port, const WaitPolicy& wait);

}  // namespace backend
