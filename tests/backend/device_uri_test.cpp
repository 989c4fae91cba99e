/*
 * Checks that `backend::portFromDeviceUri` splits a morvane URI into a folder and a file name. It
 * takes the scheme in any case, an empty host or localhost, and percent escapes. It refuses
 * anything that names no local file, and then leaves a reason in `why`.
 */
#include "backend/device_uri.h"

#include <gtest/gtest.h>

TEST(DeviceUri, NamesThePortFile) {
    struct Case {
        const char* name;
        const char* uri;
        const char* folder;
        const char* file;
    } cases[] = {
        {"plain path", "morvane:/var/spool/morvane/Morvane.ps", "/var/spool/morvane", "Morvane.ps"},
        {"empty host", "morvane:///var/spool/morvane/Morvane.ps", "/var/spool/morvane", "Morvane.ps"},
        {"localhost", "morvane://localhost/srv/Morvane.ps", "/srv", "Morvane.ps"},
        {"scheme in capitals", "MORVANE:/srv/Morvane.ps", "/srv", "Morvane.ps"},
        {"escaped blank", "morvane:/home/a/My%20Files/Morvane.ps", "/home/a/My Files", "Morvane.ps"},
        {"escaped UTF-8", "morvane:/home/%c3%9Cber/Morvane.ps",
         "/home/\xc3\x9c"
         "ber",
         "Morvane.ps"},
        {"file in the root", "morvane:/Morvane.ps", "/", "Morvane.ps"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        // On failure it returns an empty result and fills `why`.
        auto port = backend::portFromDeviceUri(c.uri, why);
        ASSERT_TRUE(port) << why;
        EXPECT_EQ(port->folder, c.folder);
        EXPECT_EQ(port->name, c.file);
    }
}

TEST(DeviceUri, RefusesWhatNamesNoLocalFile) {
    struct Case {
        const char* name;
        const char* uri;
    } cases[] = {
        {"another scheme", "file:/srv/Morvane.ps"},
        {"no scheme", "/srv/Morvane.ps"},
        {"scheme that only starts alike", "morvanex:/srv/Morvane.ps"},
        {"relative path", "morvane:srv/Morvane.ps"},
        {"nothing", "morvane:"},
        {"host only", "morvane://localhost"},
        {"another host", "morvane://printserver/srv/Morvane.ps"},
        {"folder only", "morvane:/srv/"},
        {"parent folder", "morvane:/srv/.."},
        {"broken escape", "morvane:/srv/%zz.ps"},
        {"escape cut short", "morvane:/srv/a%2"},
        {"escaped NUL", "morvane:/srv/Morvane.ps%00.txt"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(backend::portFromDeviceUri(c.uri, why));
        // Every refusal must come with a reason for the error log.
        EXPECT_FALSE(why.empty());
    }
}
