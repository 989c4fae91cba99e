// The spooler layer without a CUPS server: ports in the local port store, the port <->
// device URI mapping, the printer driver list, printer names. The calls against a real
// server are in tests/printui.

#include "platform/spooler.h"

#include <gtest/gtest.h>

#include "temp_env.h"

using namespace platform;

namespace {

// A server that is not there: the queues' part of the port list is empty.
void noServer(testsupport::TempEnv& env) {
    // The socket path lies inside this test's temporary root, where nothing listens. Each test
    // therefore has its own missing server.
    env.set("CUPS_SERVER", (env.root() / "no-cups.sock").string());
}

// Keeps only the port names, so comparisons ignore monitor and description.
std::vector<std::string> names(const std::vector<PortInfo>& ports) {
    std::vector<std::string> out;
    for (auto& p : ports) out.push_back(p.name);
    return out;
}

}  // namespace

TEST(SpoolerPorts, AddedPortsAreListedInTheirOrder) {
    testsupport::TempEnv env;
    noServer(env);
    ASSERT_TRUE(AddPortEx("", 1, "/home/anna/Morvane.ps", "Local Port")) << spoolerLastMessage();
    // The monitor name is given in lower case and is still accepted. The listing below reports it
    // in its usual spelling.
    ASSERT_TRUE(AddPortEx("", 1, "/srv/my work/Morvane.ps", "local port")) << spoolerLastMessage();

    std::vector<PortInfo> ports;
    ASSERT_TRUE(EnumPorts("", 2, ports)) << spoolerLastMessage();
    ASSERT_EQ(names(ports), (std::vector<std::string>{"/home/anna/Morvane.ps", "/srv/my work/Morvane.ps"}));
    EXPECT_EQ(ports[1].monitor, "Local Port");
    EXPECT_EQ(ports[1].description, "Local Port");
    // Level 2 fills monitor, description and the read/write type flags.
    EXPECT_EQ(ports[1].portType, PORT_TYPE_WRITE | PORT_TYPE_READ);

    // Level 1 is the name alone; the suite also reads the store directly.
    ASSERT_TRUE(EnumPorts("", 1, ports));
    // Level 1 leaves the monitor empty.
    EXPECT_EQ(ports[0].monitor, "");
    RegKey key;
    // Ports are stored as values under kPortsKey. Value order follows creation, so index 1 is the
    // second port added.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPortsKey, KEY_READ, key), ERROR_SUCCESS);
    RegValueInfo value;
    ASSERT_EQ(RegEnumValue(key, 1, value), ERROR_SUCCESS);
    EXPECT_EQ(value.name, "/srv/my work/Morvane.ps");
    EXPECT_EQ(value.type, REG_SZ);
}

TEST(SpoolerPorts, RefusedAdditions) {
    testsupport::TempEnv env;
    noServer(env);
    // This port makes the first case a duplicate.
    ASSERT_TRUE(AddPortEx("", 1, "/home/anna/Morvane.ps", "Local Port"));
    struct Case {
        const char* name;
        std::string server, port, monitor;
        std::uint32_t level;
        long error;
    } cases[] = {
        {"port there already, other letter case", "", "/HOME/ANNA/morvane.ps", "Local Port", 1,
         ERROR_ALREADY_EXISTS},
        {"German monitor name is not ours", "", "/x/Morvane.ps", "Lokaler Anschluss", 1,
         ERROR_UNKNOWN_PRINT_MONITOR},
        {"relative file", "", "Morvane.ps", "Local Port", 1, ERROR_INVALID_NAME},
        {"a Windows device", "", "LPT1:", "Local Port", 1, ERROR_INVALID_NAME},
        {"a folder", "", "/home/anna/", "Local Port", 1, ERROR_INVALID_NAME},
        {"control character", "", "/home/anna/a\nb.ps", "Local Port", 1, ERROR_INVALID_NAME},
        {"empty", "", "", "Local Port", 1, ERROR_INVALID_NAME},
        {"level 2", "", "/x/Morvane.ps", "Local Port", 2, ERROR_INVALID_LEVEL},
        {"another computer", "\\\\print", "/x/Morvane.ps", "Local Port", 1, ERROR_NOT_SUPPORTED},
    };
    // Every case must fail and set its own error. Port names match without letter case, only
    // absolute file paths are accepted (no trailing slash, control character or device name), only
    // level 1 is accepted, and a non-empty server name is not supported.
    for (auto& c : cases) {
        EXPECT_FALSE(AddPortEx(c.server, c.level, c.port, c.monitor)) << c.name;
        EXPECT_EQ(spoolerLastError(), c.error) << c.name << ": " << spoolerLastMessage();
    }
    std::vector<PortInfo> ports;
    ASSERT_TRUE(EnumPorts("", 2, ports));
    // None of the refused additions reached the store.
    EXPECT_EQ(names(ports), std::vector<std::string>{"/home/anna/Morvane.ps"});
    // EnumPorts accepts levels 1 and 2 only.
    EXPECT_FALSE(EnumPorts("", 3, ports));
    EXPECT_EQ(spoolerLastError(), ERROR_INVALID_LEVEL);
}

TEST(SpoolerPorts, AddPortAsksThroughTheRegisteredDialog) {
    testsupport::TempEnv env;
    noServer(env);
    // The destructor clears the global dialog callback even when an ASSERT leaves the test early,
    // so later tests do not inherit it.
    struct Reset {
        ~Reset() { setPortNameDialog(nullptr); }
    } reset;

    // Without a registered dialog, AddPort cannot ask for a name.
    EXPECT_FALSE(AddPort("", "Local Port"));
    EXPECT_EQ(spoolerLastError(), ERROR_NOT_SUPPORTED);

    std::string asked;
    std::string answer;
    bool ok = false;
    // The callback records the monitor it was asked about, hands back answer as the port name, and
    // returns ok as the user's choice.
    setPortNameDialog([&](const std::string& monitor, std::string& name) {
        asked = monitor;
        name = answer;
        return ok;
    });
    // The monitor is checked before the dialog is called, so an unknown monitor never reaches it.
    EXPECT_FALSE(AddPort("", "Lokaler Anschluß"));
    EXPECT_EQ(spoolerLastError(), ERROR_UNKNOWN_PRINT_MONITOR);
    EXPECT_EQ(asked, "") << "no dialog for a monitor that is not there";

    EXPECT_FALSE(AddPort("", "Local Port"));
    // A dialog that returns false counts as cancelled.
    EXPECT_EQ(spoolerLastError(), ERROR_CANCELLED);
    EXPECT_EQ(asked, "Local Port");

    answer = "/home/anna/Morvane.ps";
    ok = true;
    // The name from the dialog is added as a port in the same way as with AddPortEx.
    EXPECT_TRUE(AddPort("", "Local Port")) << spoolerLastMessage();
    std::vector<PortInfo> ports;
    ASSERT_TRUE(EnumPorts("", 1, ports));
    EXPECT_EQ(names(ports), std::vector<std::string>{"/home/anna/Morvane.ps"});
}

// Unlike ports, printers exist only on the server, so an unreachable server makes these calls
// fail.
TEST(SpoolerPrinters, AServerThatIsNotThereIsAFailure) {
    testsupport::TempEnv env;
    noServer(env);
    std::vector<PrinterInfo> printers;
    EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, "", printers));
    EXPECT_EQ(spoolerLastError(), RPC_S_SERVER_UNAVAILABLE);
    PrinterHandle h;
    EXPECT_FALSE(OpenPrinter("Morvane", h));
    EXPECT_EQ(spoolerLastError(), RPC_S_SERVER_UNAVAILABLE);
    // A failed OpenPrinter leaves the handle invalid.
    EXPECT_FALSE(h.valid());
}

TEST(SpoolerUris, PortToDeviceUri) {
    struct Case {
        const char* name;
        std::string port, uri;
    } cases[] = {
        {"plain path", "/home/anna/Morvane.ps", "morvane:/home/anna/Morvane.ps"},
        {"blank", "/srv/my work/Morvane.ps", "morvane:/srv/my%20work/Morvane.ps"},
        {"percent, hash, question mark, quote", "/a/100%#?'\"/x.ps", "morvane:/a/100%25%23%3F%27%22/x.ps"},
        {"non-ASCII bytes", "/home/J\xc3\xbcrgen/M.ps", "morvane:/home/J%C3%BCrgen/M.ps"},
        {"unreserved stay", "/a-b_c.d~e/f", "morvane:/a-b_c.d~e/f"},
        {"another device URI stays", "socket://10.0.0.9:9100", "socket://10.0.0.9:9100"},
        {"relative path", "work/Morvane.ps", ""},
        {"a folder", "/home/anna/", ""},
        {"a Windows device", "LPT1:", ""},
        {"empty", "", ""},
    };
    // An absolute path becomes "morvane:" plus the path, percent-encoded with upper-case hex. '%'
    // itself becomes %25, and unreserved characters stay as they are. Anything that already has a
    // scheme passes through unchanged. An empty result means the port has no device URI.
    for (auto& c : cases) EXPECT_EQ(deviceUriForPort(c.port), c.uri) << c.name;
}

TEST(SpoolerUris, DeviceUriToPort) {
    struct Case {
        const char* name;
        std::string uri, port;
    } cases[] = {
        {"one slash", "morvane:/home/anna/Morvane.ps", "/home/anna/Morvane.ps"},
        {"three slashes", "morvane:///home/anna/Morvane.ps", "/home/anna/Morvane.ps"},
        {"localhost, scheme in capitals", "MORVANE://LocalHost/x/M.ps", "/x/M.ps"},
        {"escapes decoded", "morvane:/srv/my%20work/J%c3%bcrgen.ps", "/srv/my work/J\xc3\xbcrgen.ps"},
        {"another host", "morvane://print/x/M.ps", ""},
        {"broken escape", "morvane:/x/%2", ""},
        {"NUL escape", "morvane:/x/a%00b", ""},
        {"relative", "morvane:x/M.ps", ""},
        {"a folder", "morvane:/x/", ""},
        {"another scheme as it stands", "ipp://print/printers/Office", "ipp://print/printers/Office"},
    };
    // One slash, an empty authority or localhost are accepted, and the scheme and host match
    // without case. Escapes decode in either hex case. Another host, a truncated escape, %00, a
    // relative path or a folder gives "". URIs of other schemes are returned unchanged, so they
    // serve as port names.
    for (auto& c : cases) EXPECT_EQ(portForDeviceUri(c.uri), c.port) << c.name;
}

TEST(SpoolerNames, PrinterNamesCupsTakes) {
    struct Case {
        const char* name;
        std::string printer;
        bool valid;
    } cases[] = {
        {"plain", "Morvane", true},
        {"punctuation CUPS allows", "Morvane_Kopie-2.x", true},
        {"blank", "My Morvane", false},
        {"slash", "a/b", false},
        {"hash", "a#b", false},
        {"at sign names a server", "a@b", false},
        {"quote", "a\"b", false},
        {"empty", "", false},
        {"127 bytes", std::string(127, 'm'), true},
        {"128 bytes", std::string(128, 'm'), false},
    };
    // Names with a blank, '/', '#', '@' or a quote are refused, as is an empty name. The length
    // limit falls between 127 and 128 bytes.
    for (auto& c : cases) EXPECT_EQ(validPrinterName(c.printer), c.valid) << c.name;
}

TEST(SpoolerDrivers, TheShippedListMapsTheLaserWriterNamesToThePostScriptPpd) {
    std::vector<DriverEntry> drivers;
    ASSERT_TRUE(
        readDriverFile((testsupport::sourceDir() / "data/windows/inf/ntprint.inf").string(), drivers));
    for (const char* name : {"Apple LaserWriter 12/600", "Apple Color LW 12/660 PS", "Apple LaserWriter"})
        EXPECT_EQ(driverModel(drivers, name), "drv:///sample.drv/generic.ppd") << name;
    EXPECT_EQ(driverModel(drivers, "apple laserwriter"), "drv:///sample.drv/generic.ppd")
        << "the spooler compares driver names without letter case";
    // A driver that is not in the list maps to an empty model.
    EXPECT_EQ(driverModel(drivers, "HP LaserJet 4"), "");
}

TEST(SpoolerDrivers, ListFormat) {
    testsupport::TempEnv env;
    auto file = env.root() / "drivers.inf";
    // Lines starting with ';' and section headers are skipped, both CRLF and LF line ends are
    // read, and the final line needs no line end.
    testsupport::writeFile(file,
                           "; \"Commented\" = out\r\n"
                           "[Section]\r\n"
                           "  \"Spaced Out\"   =   everywhere  \r\n"
                           "\"Quoted Model\" = \"drv:///x.drv/y.ppd\"\n"
                           "\"No Model\" =\n"
                           "Unquoted = drv:///x.drv/z.ppd\n"
                           "\"Last\" = lsb/last.ppd");
    std::vector<DriverEntry> drivers;
    ASSERT_TRUE(readDriverFile(file.string(), drivers));
    // Three entries survive: the name without quotes is skipped, and so is the entry whose model
    // is empty.
    ASSERT_EQ(drivers.size(), 3u);
    EXPECT_EQ(drivers[0].name, "Spaced Out");
    // Spaces around both the name and the model are trimmed.
    EXPECT_EQ(drivers[0].model, "everywhere");
    // Quotes around the model are removed.
    EXPECT_EQ(drivers[1].model, "drv:///x.drv/y.ppd");
    EXPECT_EQ(drivers[2].model, "lsb/last.ppd");
    // A missing file makes the read fail.
    EXPECT_FALSE(readDriverFile((env.root() / "missing.inf").string(), drivers));
}
