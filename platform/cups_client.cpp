/*
 * Opens the connection each CUPS request of the suite goes over, with a password callback that
 * always declines.
 */
#include "platform/cups_client.h"

namespace platform::cupsclient {

namespace {
const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}
}  // namespace

Http connect(const std::string& setting) {
    cupsSetServer(setting.empty() ? nullptr : setting.c_str());
    cupsSetPasswordCB2(noPassword, nullptr);
    // Connects blocking, with a 30-second timeout and encryption as cupsEncryption() says.
    return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
}

}  // namespace platform::cupsclient
