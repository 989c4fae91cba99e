#pragma once
// What every talk of ours with CUPS shares (internal to platform/): owning handles and
// the connection to the server, read afresh and never asking anybody for a password.

#include <cups/cups.h>

#include <memory>
#include <string>

namespace platform::cupsclient {

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// Connects to the server `setting` names ("" for CUPS_SERVER, client.conf or the
// system's socket, read afresh: libcups keeps the first answer per thread otherwise).
// The suite never asks anybody for a CUPS password: a refusal is an answer. Null when
// the server cannot be reached; cupsServer() names the server tried.
Http connect(const std::string& setting = "");

}  // namespace platform::cupsclient
