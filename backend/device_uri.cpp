/*
 * Splits a device URI into the port file's folder and name. The scheme is compared without regard
 * to letter case, and an optional "//" host part may only be empty or "localhost". The rest is
 * percent-decoded and must be an absolute path ending in a file name. Every failure fills `why`
 * and returns nullopt.
 */
#include "backend/device_uri.h"

#include <cctype>

namespace backend {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Any character that is not a hex digit gives -1, which percentDecode treats as a broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view in, std::string& why) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both hex digits must fit before the end. For example, "%4" at the end gives hi = -1, so
        // lo stays -1 and the escape is rejected.
        int hi = i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
        int lo = hi >= 0 ? hexValue(in[i + 2]) : -1;
        if (lo < 0) {
            why = "broken %-escape in the path";
            return std::nullopt;
        }
        char c = static_cast<char>(hi * 16 + lo);
        // A NUL would silently cut the path short: the job would land somewhere else.
        if (c == '\0') {
            why = "%00 in the path";
            return std::nullopt;
        }
        out += c;
        // Skips the two hex digits, and the loop's ++i steps past the second one.
        i += 2;
    }
    return out;
}

}  // namespace

std::optional<PortFile> portFromDeviceUri(std::string_view uri, std::string& why) {
    size_t colon = uri.find(':');
    if (colon == std::string_view::npos || !equalsNoCase(uri.substr(0, colon), kScheme)) {
        why = "not a " + std::string(kScheme) + ": URI";
        return std::nullopt;
    }
    std::string_view rest = uri.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsNoCase(host, "localhost")) {
            why = "the port must be a local file, not on host \"" + std::string(host) + "\"";
            return std::nullopt;
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    auto path = percentDecode(rest, why);
    if (!path) return std::nullopt;
    if (path->empty() || path->front() != '/') {
        why = "the port file must be an absolute path";
        return std::nullopt;
    }
    size_t last = path->rfind('/');
    // For example, "/a/b.ps" gives last = 2, folder "/a" and name "b.ps", while "/x.ps" gives last
    // = 0 and folder "/".
    PortFile port{last == 0 ? "/" : path->substr(0, last), path->substr(last + 1)};
    // A trailing slash, as in "/a/", leaves the name empty.
    if (port.name.empty() || port.name == "." || port.name == "..") {
        why = "the path names a folder, not a port file";
        return std::nullopt;
    }
    return port;
}

}  // namespace backend
