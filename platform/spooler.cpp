/*
 * Carries out the spooler calls over CUPS IPP, with one Cups connection opened per call to the
 * server the caller names or to the default. Every public call ends in fail() or succeed(), which
 * fill or clear the thread-local last error that spoolerLastError and spoolerLastMessage return.
 * Ports come from two sources: value names in the local port store, then the device URIs of the
 * CUPS queues. These are converted back and forth by deviceUriForPort and portForDeviceUri. Adding
 * a printer checks the name, the driver list, the port and whether the queue exists, in that
 * order, before any queue is created.
 */
#include "platform/spooler.h"

#include <cups/cups.h>
#include <cups/ipp.h>

#include <fstream>
#include <memory>
#include <utility>

#include "platform/cups_client.h"
#include "platform/cups_policy.h"
#include "platform/env.h"

namespace platform {
namespace {

// One per thread, so a call on one thread never overwrites the reason another thread is about to
// read.
struct LastError {
    long code = 0;
    std::string message;
};
thread_local LastError gLast;

// Returns false so a caller can write "return fail(...)" in one step.
bool fail(long code, std::string message) {
    gLast.code = code;
    gLast.message = std::move(message);
    return false;
}

void succeed() {
    gLast = LastError{};
}

// A function-local static shared by all threads; it holds an empty function until
// setPortNameDialog is called.
PortNameDialog& portNameDialog() {
    static PortNameDialog dialog;
    return dialog;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return foldName(a) == foldName(b);
}

// Bytes from 0x80 up pass, so UTF-8 names are accepted.
bool hasControlCharacter(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// "/" alone and folder paths such as "/tmp/" are rejected; "/tmp/a.ps" passes.
bool isAbsoluteFile(const std::string& path) {
    return path.size() > 1 && path.front() == '/' && path.back() != '/';
}

// "scheme:" followed by something, the scheme as RFC 3986 spells it.
bool isUri(const std::string& s) {
    auto colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= s.size()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(s[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = s[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Lowercases ASCII only; a string without a colon is returned whole, lowercased.
std::string schemeOf(const std::string& uri) {
    std::string scheme = uri.substr(0, uri.find(':'));
    for (auto& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return scheme;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// ---- talking to CUPS ----

using cupsclient::Http;
using cupsclient::Ipp;

// "\\host" is how Windows names a server.
std::string serverSetting(const std::string& server) {
    // Only exactly two leading slashes or backslashes are removed: "\\host" gives "host", "\host"
    // and "host" stay as they are. "" stays "", which selects the default server.
    std::size_t i = 0;
    while (i < server.size() && (server[i] == '\\' || server[i] == '/') && i < 2) ++i;
    return i == 2 ? server.substr(2) : server;
}

class Cups {
public:
    // server_ is read through cupsServer() after connecting and is used only in error messages.
    explicit Cups(const std::string& server) {
        http_ = cupsclient::connect(serverSetting(server));
        server_ = cupsServer();
    }

    bool connected() const { return static_cast<bool>(http_); }
    const std::string& server() const { return server_; }

    bool unreachable() {
        return fail(RPC_S_SERVER_UNAVAILABLE, "the CUPS server " + server_ + " cannot be reached");
    }

    // Sends the request; nullptr (and the last error set) when CUPS did not answer with success.
    Ipp request(ipp_t* request, const char* resource, const std::string& what) {
        Ipp response(cupsDoRequest(http_.get(), request, resource));
        ipp_status_t status = cupsLastError();
        lastStatus_ = status;
        // The success statuses run from IPP_STATUS_OK up to IPP_STATUS_OK_CONFLICTING; anything
        // above is treated as failure even when a response came back.
        if (response && status <= IPP_STATUS_OK_CONFLICTING) return response;
        std::string text = cupsLastErrorString() ? cupsLastErrorString() : "";
        fail(errorFor(status),
             what + ": CUPS at " + server_ + " answers \"" + text + "\" (" + ippErrorString(status) + ")");
        return nullptr;
    }

    ipp_status_t lastStatus() const { return lastStatus_; }

    // A request's operation attributes come first: add the others after these.
    static ipp_t* newRequest(ipp_op_t op) {
        ipp_t* req = ippNewRequest(op);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        return req;
    }

    static ipp_t* printerRequest(ipp_op_t op, const std::string& name) {
        ipp_t* req = newRequest(op);
        char uri[HTTP_MAX_URI];
        // The URI always names localhost, whichever server the connection goes to; the queue name
        // is escaped by HTTP_URI_CODING_ALL.
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         name.c_str());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        return req;
    }

    // The queue's own spelling of its name when it exists; "" otherwise (last error set).
    std::string findPrinter(const std::string& name) {
        ipp_t* req = printerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-name");
        Ipp resp = request(req, "/", "printer \"" + name + "\"");
        if (!resp) return "";
        ipp_attribute_t* attr = ippFindAttribute(resp.get(), "printer-name", IPP_TAG_NAME);
        const char* found = attr ? ippGetString(attr, 0, nullptr) : nullptr;
        return found ? found : name;
    }

    // The queues with what a printer record shows of them.
    bool printers(std::vector<PrinterInfo>& out) {
        static const char* const wanted[] = {
            "printer-name",           "printer-info",  "printer-location",  "device-uri",
            "printer-make-and-model", "printer-state", "printer-is-shared", "queued-job-count",
            "printer-is-accepting-jobs"};
        ipp_t* req = newRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(sizeof wanted / sizeof wanted[0]), nullptr, wanted);
        Ipp resp = request(req, "/", "the list of printers");
        // Any other failure keeps the last error set by request().
        if (!resp) {
            // A server without queues answers "not found".
            if (lastStatus_ != IPP_STATUS_ERROR_NOT_FOUND) return false;
            succeed();
            return true;
        }
        PrinterInfo current;
        auto flush = [&] {
            if (!current.printerName.empty()) out.push_back(current);
            current = PrinterInfo{};
        };
        // Each queue's attributes arrive as a run in the printer group. Any attribute outside that
        // group, or one without a name, ends the run and flushes the record. Records without a
        // printer-name are dropped.
        for (ipp_attribute_t* a = ippFirstAttribute(resp.get()); a; a = ippNextAttribute(resp.get())) {
            const char* name = ippGetName(a);
            if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !name) {
                flush();
                continue;
            }
            std::string n = name;
            auto text = [&] {
                const char* s = ippGetString(a, 0, nullptr);
                return std::string(s ? s : "");
            };
            if (n == "printer-name")
                current.printerName = text();
            else if (n == "printer-info")
                current.comment = text();
            else if (n == "printer-location")
                current.location = text();
            else if (n == "device-uri")
                current.portName = portForDeviceUri(text());
            else if (n == "printer-make-and-model")
                current.driverName = text();
            else if (n == "printer-state" && ippGetInteger(a, 0) == IPP_PSTATE_STOPPED)
                current.status |= PRINTER_STATUS_PAUSED;
            else if (n == "printer-is-shared" && ippGetBoolean(a, 0))
                current.attributes |= PRINTER_ATTRIBUTE_SHARED;
            else if (n == "queued-job-count")
                current.jobs = static_cast<std::uint32_t>(ippGetInteger(a, 0));
            else if (n == "printer-is-accepting-jobs" && !ippGetBoolean(a, 0))
                current.status |= PRINTER_STATUS_NOT_AVAILABLE;
        }
        flush();
        // Applies to every record in out, including any it held before the call.
        for (auto& p : out) {
            p.attributes |= PRINTER_ATTRIBUTE_LOCAL;
            p.serverName = "";
        }
        return true;
    }

private:
    // Statuses not listed here all map to ERROR_GEN_FAILURE.
    static long errorFor(ipp_status_t status) {
        switch (status) {
            case IPP_STATUS_ERROR_FORBIDDEN:
            case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
            case IPP_STATUS_ERROR_NOT_AUTHORIZED:
            case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
                return ERROR_ACCESS_DENIED;
            case IPP_STATUS_ERROR_NOT_FOUND:
                return ERROR_INVALID_PRINTER_NAME;
            case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
                return RPC_S_SERVER_UNAVAILABLE;
            default:
                return ERROR_GEN_FAILURE;
        }
    }

    std::string server_;
    // Empty when the connection failed; connected() tests exactly this.
    Http http_;
    ipp_status_t lastStatus_ = IPP_STATUS_OK;
};

// ---- ports ----

void addPort(std::vector<PortInfo>& ports, PortInfo port) {
    for (auto& p : ports)
        if (p.name == port.name) return;
    ports.push_back(std::move(port));
}

PortInfo localPort(const std::string& name) {
    return {name, kLocalPortMonitor, kLocalPortDescription, PORT_TYPE_WRITE | PORT_TYPE_READ};
}

// Each value name under kPortsKey is a port; value data is ignored. A missing key leaves ports
// unchanged.
void storePorts(std::vector<PortInfo>& ports) {
    RegKey key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPortsKey, KEY_READ, key) != ERROR_SUCCESS) return;
    RegValueInfo value;
    for (std::uint32_t i = 0; RegEnumValue(key, i, value) == ERROR_SUCCESS; ++i)
        addPort(ports, localPort(value.name));
    RegCloseKey(key);
}

// An unreachable server or a failed listing adds nothing; the failure's last error stays set until
// the caller overwrites it.
void queuePorts(Cups& cups, std::vector<PortInfo>& ports) {
    std::vector<PrinterInfo> printers;
    if (!cups.connected() || !cups.printers(printers)) return;
    for (auto& p : printers) {
        if (p.portName.empty()) continue;
        // A leading '/' means portForDeviceUri decoded a kPortScheme URI into a file path. Other
        // non-empty names are foreign URIs, described by their lowercased scheme.
        if (p.portName.front() == '/') {
            addPort(ports, localPort(p.portName));
        } else {
            addPort(ports, {p.portName, kCupsPortMonitor, schemeOf(p.portName),
                            PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED});
        }
    }
}

// The queue keeps a document's fonts as fonts on their way through CUPS' filters (see
// platform/cups_policy.h), so the PDF made from a job keeps its text.
void addFontKeepingRenderer(ipp_t* req) {
    // The attribute is named by kRendererDefault and given the value kFontKeepingRenderer, both
    // from cups_policy.h, in the printer group.
    ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_NAME, kRendererDefault, nullptr, kFontKeepingRenderer);
}

bool addPrinterWithDrivers(const std::string& server, const PrinterInfo& info,
                           const std::string& driverFile) {
    const std::string& name = info.printerName;
    if (!validPrinterName(name))
        return fail(ERROR_INVALID_PRINTER_NAME, "\"" + name + "\" is not a name CUPS takes for a printer");
    std::vector<DriverEntry> drivers;
    if (!readDriverFile(driverFile, drivers))
        return fail(ERROR_UNKNOWN_PRINTER_DRIVER,
                    "the printer driver list " + driverFile + " cannot be read");
    std::string model = driverModel(drivers, info.driverName);
    if (model.empty())
        return fail(ERROR_UNKNOWN_PRINTER_DRIVER,
                    "the driver \"" + info.driverName + "\" is not in the printer driver list " + driverFile);

    Cups cups(server);
    if (!cups.connected()) return cups.unreachable();
    std::vector<PortInfo> ports;
    // The local port store describes this machine, so its ports count only when no remote server
    // was named.
    if (serverSetting(server).empty()) storePorts(ports);
    queuePorts(cups, ports);
    bool known = false;
    // The port name must match exactly, and it must also convert to a device URI.
    for (auto& p : ports) known = known || p.name == info.portName;
    std::string uri = deviceUriForPort(info.portName);
    if (!known || uri.empty()) return fail(ERROR_UNKNOWN_PORT, "there is no port \"" + info.portName + "\"");

    // CUPS would quietly change an existing queue; the spooler refuses instead.
    std::string existing = cups.findPrinter(name);
    if (!existing.empty())
        return fail(ERROR_PRINTER_ALREADY_EXISTS, "there is a printer \"" + existing + "\" already");
    // Proceeding needs findPrinter to have failed with "not found"; any other failure returns with
    // the last error request() set.
    if (cups.lastStatus() != IPP_STATUS_ERROR_NOT_FOUND) return false;

    ipp_t* req = Cups::printerRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "ppd-name", nullptr, model.c_str());
    ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, uri.c_str());
    if (!info.comment.empty())
        ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, info.comment.c_str());
    if (!info.location.empty())
        ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, info.location.c_str());
    ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-shared",
                  (info.attributes & PRINTER_ATTRIBUTE_SHARED) != 0);
    // A new queue is created idle and accepting jobs, whatever status the record holds.
    ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    addFontKeepingRenderer(req);
    if (!cups.request(req, "/admin/", "adding the printer \"" + name + "\"")) return false;
    succeed();
    return true;
}

}  // namespace

// ---- ports ----

bool EnumPorts(const std::string& server, std::uint32_t level, std::vector<PortInfo>& ports) {
    // Cleared first, so every failure leaves an empty list.
    ports.clear();
    if (level != 1 && level != 2) return fail(ERROR_INVALID_LEVEL, "port records come in levels 1 and 2");
    if (!serverSetting(server).empty())
        return fail(ERROR_NOT_SUPPORTED, "ports are listed for this computer only");
    storePorts(ports);
    Cups cups(server);
    // server is "" here, so this is always the default server; if it cannot be reached, only the
    // store ports are listed.
    queuePorts(cups, ports);
    if (level == 1)
        for (auto& p : ports) p = PortInfo{p.name, "", "", 0};
    succeed();
    return true;
}

bool AddPortEx(const std::string& server, std::uint32_t level, const std::string& portName,
               const std::string& monitorName) {
    if (level != 1) return fail(ERROR_INVALID_LEVEL, "a port is added with a record of level 1");
    if (!serverSetting(server).empty())
        return fail(ERROR_NOT_SUPPORTED, "ports are added on this computer only");
    // Checks run from monitor to name to store, so a bad monitor is reported even when the name is
    // bad too.
    if (!equalsIgnoringCase(monitorName, kLocalPortMonitor))
        return fail(ERROR_UNKNOWN_PRINT_MONITOR, "there is no port monitor \"" + monitorName + "\"");
    if (!isAbsoluteFile(portName) || hasControlCharacter(portName))
        return fail(ERROR_INVALID_NAME,
                    "a local port is the absolute path of a file, not \"" + portName + "\"");
    RegKey key;
    long rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPortsKey, KEY_WRITE, key);
    if (rc != ERROR_SUCCESS)
        return fail(rc, "the local ports cannot be written to " + registryStorePath(HKEY_LOCAL_MACHINE));
    std::uint32_t type = 0, size = 0;
    // Only the existence of the value matters; type and size are not looked at.
    if (RegQueryValueEx(key, portName, &type, nullptr, &size) == ERROR_SUCCESS)
        return fail(ERROR_ALREADY_EXISTS, "the port \"" + portName + "\" exists already");
    // The port is stored as an empty string value, one byte long.
    rc = RegSetValueEx(key, portName, REG_SZ, "", 1);
    if (rc != ERROR_SUCCESS)
        return fail(rc, "the port cannot be written to " + registryStorePath(HKEY_LOCAL_MACHINE));
    succeed();
    return true;
}

bool AddPort(const std::string& server, const std::string& monitorName) {
    // The monitor is checked before the dialog opens, so no one is asked for a name that would be
    // refused; AddPortEx then checks everything again.
    if (!equalsIgnoringCase(monitorName, kLocalPortMonitor))
        return fail(ERROR_UNKNOWN_PRINT_MONITOR, "there is no port monitor \"" + monitorName + "\"");
    auto& dialog = portNameDialog();
    if (!dialog) return fail(ERROR_NOT_SUPPORTED, "no dialog for a port's name is available");
    std::string name;
    // The dialog's own result decides cancellation; a name typed in is validated only by
    // AddPortEx.
    if (!dialog(monitorName, name)) return fail(ERROR_CANCELLED, "the port dialog was cancelled");
    return AddPortEx(server, 1, name, monitorName);
}

// Passing an empty function makes AddPort fail with ERROR_NOT_SUPPORTED again.
void setPortNameDialog(PortNameDialog dialog) {
    portNameDialog() = std::move(dialog);
}

// ---- printers ----

bool EnumPrinters(std::uint32_t, const std::string& server, std::vector<PrinterInfo>& printers) {
    printers.clear();
    Cups cups(server);
    if (!cups.connected()) return cups.unreachable();
    if (!cups.printers(printers)) return false;
    succeed();
    return true;
}

PrinterHandle AddPrinter(const std::string& server, const PrinterInfo& info) {
    return addPrinterFromDriverFile(server, info, printerDriverFile());
}

PrinterHandle addPrinterFromDriverFile(const std::string& server, const PrinterInfo& info,
                                       const std::string& driverFile) {
    if (!addPrinterWithDrivers(server, info, driverFile)) return {};
    // The handle keeps the server as passed and the name as asked for, not CUPS' spelling of it.
    return {server, info.printerName};
}

// Always asks the default server. The handle is reset first, so it stays invalid on every failure.
// An invalid name is reported as a missing printer.
bool OpenPrinter(const std::string& printerName, PrinterHandle& handle) {
    handle = {};
    if (!validPrinterName(printerName))
        return fail(ERROR_INVALID_PRINTER_NAME, "there is no printer \"" + printerName + "\"");
    Cups cups("");
    if (!cups.connected()) return cups.unreachable();
    std::string name = cups.findPrinter(printerName);
    // The last error is already set by findPrinter.
    if (name.empty()) return false;
    handle = {"", name};
    succeed();
    return true;
}

// Only the name is checked and dropped; no CUPS call is made.
bool ClosePrinter(PrinterHandle& handle) {
    if (!handle.valid()) return fail(ERROR_INVALID_HANDLE, "the printer handle is not open");
    handle = {};
    succeed();
    return true;
}

bool DeletePrinter(const PrinterHandle& handle) {
    if (!handle.valid()) return fail(ERROR_INVALID_HANDLE, "the printer handle is not open");
    Cups cups(handle.server);
    if (!cups.connected()) return cups.unreachable();
    ipp_t* req = Cups::printerRequest(IPP_OP_CUPS_DELETE_PRINTER, handle.name);
    if (!cups.request(req, "/admin/", "deleting the printer \"" + handle.name + "\"")) return false;
    succeed();
    return true;
}

bool SetPrinter(const PrinterHandle& handle, std::uint32_t level, const PrinterInfo& info) {
    if (!handle.valid()) return fail(ERROR_INVALID_HANDLE, "the printer handle is not open");
    if (level != 2) return fail(ERROR_INVALID_LEVEL, "a printer is changed with a record of level 2");
    Cups cups(handle.server);
    if (!cups.connected()) return cups.unreachable();
    // Both attributes are sent as they stand, empty strings included.
    ipp_t* req = Cups::printerRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, handle.name);
    ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, info.comment.c_str());
    ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, info.location.c_str());
    if (!cups.request(req, "/admin/", "changing the printer \"" + handle.name + "\"")) return false;
    succeed();
    return true;
}

long spoolerLastError() {
    return gLast.code;
}

std::string spoolerLastMessage() {
    return gLast.message;
}

// ---- the driver list ----

std::string printerDriverFile() {
    return windowsDir() + "/inf/ntprint.inf";
}

bool readDriverFile(const std::string& path, std::vector<DriverEntry>& drivers) {
    drivers.clear();
    // Binary mode keeps any '\r', which trim() then removes.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.size() < 2 || line.front() != '"') continue;
        auto close = line.find('"', 1);
        if (close == std::string::npos) continue;
        std::string rest = trim(line.substr(close + 1));
        if (rest.empty() || rest.front() != '=') continue;
        std::string model = trim(rest.substr(1));
        if (model.size() >= 2 && model.front() == '"' && model.back() == '"')
            model = model.substr(1, model.size() - 2);
        if (model.empty()) continue;
        drivers.push_back({line.substr(1, close - 1), model});
    }
    // Reaching end of file sets only eof and fail, so a normal read returns true.
    return !in.bad();
}

// The first entry whose name matches wins.
std::string driverModel(const std::vector<DriverEntry>& drivers, const std::string& driverName) {
    for (auto& d : drivers)
        if (equalsIgnoringCase(d.name, driverName)) return d.model;
    return "";
}

// ---- URIs and names ----

std::string deviceUriForPort(const std::string& port) {
    // Example: "/tmp/a b.ps" gives kPortScheme followed by ":/tmp/a%20b.ps", since the blank 0x20
    // becomes "%20" in uppercase hex.
    if (isAbsoluteFile(port)) {
        static const char hex[] = "0123456789ABCDEF";
        std::string uri = std::string(kPortScheme) + ":";
        for (unsigned char c : port) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
            if (plain) {
                uri += static_cast<char>(c);
            } else {
                uri += '%';
                uri += hex[c >> 4];
                uri += hex[c & 15];
            }
        }
        return uri;
    }
    return isUri(port) ? port : "";
}

std::string portForDeviceUri(const std::string& uri) {
    // Non-URIs and URIs of other schemes come back unchanged; schemeOf lowercases, so the scheme
    // matches in any letter case.
    if (!isUri(uri) || schemeOf(uri) != kPortScheme) return uri;
    std::string rest = uri.substr(uri.find(':') + 1);
    // Example: "//localhost/tmp/a%20b.ps" has host "localhost" (index 2 up to the slash at 11),
    // leaves "/tmp/a%20b.ps", and decodes to "/tmp/a b.ps". An empty host, as in "///path", is
    // accepted too.
    if (rest.starts_with("//")) {
        auto slash = rest.find('/', 2);
        std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return "";
        rest = slash == std::string::npos ? "" : rest.substr(slash);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Two bytes must follow the '%'. "%00" is refused so that no NUL byte enters the path.
        int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        int lo = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return "";
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Like deviceUriForPort, this accepts only an absolute file path, so a decoded folder path or
    // relative path gives "".
    return isAbsoluteFile(path) ? path : "";
}

bool validPrinterName(const std::string& name) {
    // Bytes up to and including the blank cover all control characters; bytes from 0x80 up are
    // allowed.
    if (name.empty() || name.size() > 127) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7f || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#' ||
            c == '@')
            return false;
    return true;
}

}  // namespace platform
