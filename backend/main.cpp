// The CUPS backend of the printer "Morvane": writes each job as the port file, the
// job file that the assistant takes over.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/device_uri.h"
#include "backend/file_port.h"

int main(int argc, char** argv) {
    if (argc == 1) {
        // Device discovery: we offer the scheme; the administrator gives the path.
        std::printf("file %s \"Unknown\" \"Morvane PDF port\"\n", std::string(backend::kScheme).c_str());
        return backend::kOk;
    }
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return backend::kFailed;
    }

    // CUPS puts the device URI in argv[0] too, but only DEVICE_URI is complete.
    const char* uri = std::getenv("DEVICE_URI");
    if (!uri || !*uri) uri = argv[0];
    std::string why;
    auto port = backend::portFromDeviceUri(uri, why);
    if (!port) {
        std::fprintf(stderr, "ERROR: Bad device URI \"%s\": %s\n", uri, why.c_str());
        return backend::kFailed;
    }

    // The copies count is left alone: one job is one PDF, and a PDF of repeated
    // copies helps nobody.
    backend::Job job{argv[1], argv[2], argv[3], argc == 7 ? argv[6] : ""};
    return backend::deliverJob(job, *port, backend::waitPolicyFromEnvironment());
}
