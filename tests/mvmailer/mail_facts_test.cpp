// The default mail program and Mozilla's command as the platform supplies them.

#include "platform/mail_facts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/registery1.h"
#include "temp_env.h"

namespace fs = std::filesystem;
using Registery1::ReadRegString;

namespace {

// A minimal desktop entry. Rows write it only for handlers that count as installed; the
// uninstalled-handler rows show that an id without such a file is passed over.
const std::string kDesktopFile = "[Desktop Entry]\nType=Application\nExec=mail %u\n";

// Builds one list section holding a mailto handler line. For example, defaults("a.desktop") gives
// "[Default Applications]\nx-scheme-handler/mailto=a.desktop\n". Passing "[Added Associations]" or
// "[MIME Cache]" lets rows check which sections may name the default.
std::string defaults(const std::string& ids, const std::string& section = "[Default Applications]") {
    return section + "\nx-scheme-handler/mailto=" + ids + "\n";
}

}  // namespace

// Each row builds a fake XDG tree and reads the two facts without writing anything. The mail
// client is "Mozilla" only when a Thunderbird program is on PATH and the first installed mailto
// handler, in list order, is a Thunderbird id. It is "" when the program is there but another
// client wins, and kKeyNotFound without the program.
TEST(MailFacts, ThunderbirdAsTheDesktopsMailHandler) {
    struct File {
        const char* path;  // below the test's root: home/.config, etc/xdg, home/.local/share, usr/share
        std::string text;
    };
    struct Row {
        const char* name;
        bool thunderbirdOnPath;
        const char* desktop;  // XDG_CURRENT_DESKTOP
        std::vector<File> files;
        // Row outcomes show the lookup order. In desktopListFirst, gnome-mimeapps.list outranks
        // mimeapps.list for "ubuntu:GNOME". In userBeforeSystem, the user list beats etc/xdg. In
        // uninstalledFallsToNextList, an uninstalled id moves on to the next list. In
        // idInSubfolder, the id "mozilla-thunderbird.desktop" is found at
        // applications/mozilla/thunderbird.desktop.
        const char* defaultMailClient;
    } rows[] = {
        {"handlerWithoutProgram",
         false,
         "",
         {{"home/.config/mimeapps.list", defaults("thunderbird.desktop")},
          {"usr/share/applications/thunderbird.desktop", kDesktopFile}},
         Registery1::kKeyNotFound},
        {"programWithoutHandler", true, "", {}, ""},
        {"userChoice",
         true,
         "",
         {{"home/.config/mimeapps.list", defaults("thunderbird.desktop;")},
          {"usr/share/applications/thunderbird.desktop", kDesktopFile}},
         "Mozilla"},
        {"flatpakId",
         true,
         "",
         {{"home/.config/mimeapps.list", defaults("org.mozilla.Thunderbird.desktop")},
          {"home/.local/share/applications/org.mozilla.Thunderbird.desktop", kDesktopFile}},
         "Mozilla"},
        {"otherHandler",
         true,
         "",
         {{"home/.config/mimeapps.list", defaults("evolution.desktop")},
          {"usr/share/applications/evolution.desktop", kDesktopFile}},
         ""},
        {"desktopListFirst",
         true,
         "ubuntu:GNOME",
         {{"home/.config/gnome-mimeapps.list", defaults("evolution.desktop")},
          {"home/.config/mimeapps.list", defaults("thunderbird.desktop")},
          {"usr/share/applications/evolution.desktop", kDesktopFile},
          {"usr/share/applications/thunderbird.desktop", kDesktopFile}},
         ""},
        {"userBeforeSystem",
         true,
         "",
         {{"home/.config/mimeapps.list", defaults("evolution.desktop")},
          {"etc/xdg/mimeapps.list", defaults("thunderbird.desktop")},
          {"usr/share/applications/evolution.desktop", kDesktopFile},
          {"usr/share/applications/thunderbird.desktop", kDesktopFile}},
         ""},
        {"uninstalledSkipped",
         true,
         "",
         {{"home/.config/mimeapps.list", defaults("gone.desktop;thunderbird.desktop")},
          {"usr/share/applications/thunderbird.desktop", kDesktopFile}},
         "Mozilla"},
        {"uninstalledFallsToNextList",
         true,
         "",
         {{"home/.config/mimeapps.list", defaults("thunderbird.desktop")},
          {"usr/share/applications/mimeapps.list", defaults("evolution.desktop")},
          {"usr/share/applications/evolution.desktop", kDesktopFile}},
         ""},
        {"onlyAddedAssociation",
         true,
         "",
         {{"home/.config/mimeapps.list", defaults("thunderbird.desktop", "[Added Associations]")},
          {"usr/share/applications/thunderbird.desktop", kDesktopFile}},
         ""},
        {"desktopCache",
         true,
         "",
         {{"usr/share/applications/mimeinfo.cache",
           defaults("thunderbird.desktop;evolution.desktop;", "[MIME Cache]")},
          {"usr/share/applications/thunderbird.desktop", kDesktopFile},
          {"usr/share/applications/evolution.desktop", kDesktopFile}},
         "Mozilla"},
        {"idInSubfolder",
         true,
         "",
         {{"home/.config/mimeapps.list", defaults("mozilla-thunderbird.desktop")},
          {"usr/share/applications/mozilla/thunderbird.desktop", kDesktopFile}},
         "Mozilla"},
    };
    // A fresh TempEnv per row, so no file or variable from one row reaches the next.
    for (auto& r : rows) {
        testsupport::TempEnv env;
        fs::path root = env.root();
        // Config, data and program lookups are all pointed below root, so only the row's own files
        // are seen and a Thunderbird installed on the machine running the test cannot be found.
        env.set("XDG_CONFIG_DIRS", (root / "etc/xdg").string());
        env.set("XDG_DATA_DIRS", (root / "usr/share").string());
        // Rows with "" get no desktop-specific list; only "ubuntu:GNOME" brings
        // gnome-mimeapps.list into play.
        env.set("XDG_CURRENT_DESKTOP", r.desktop);
        env.set("PATH", (root / "bin").string());
        // bin exists even when empty, so PATH always names a real folder.
        fs::create_directories(root / "bin");
        if (r.thunderbirdOnPath) {
            testsupport::writeFile(root / "bin/thunderbird", "#!/bin/sh\n");
            // owner_all makes the stub script executable, like a program found on PATH.
            fs::permissions(root / "bin/thunderbird", fs::perms::owner_all);
        }
        for (auto& f : r.files) testsupport::writeFile(root / f.path, f.text);

        // The key's default value, named "", holds the mail client name.
        EXPECT_EQ(ReadRegString("HKLM", platform::kMailClientsKey, ""), r.defaultMailClient) << r.name;
        // With the program present, the command is its quoted absolute path followed by " -mail",
        // for example "\"<root>/bin/thunderbird\" -mail".
        EXPECT_EQ(ReadRegString("HKLM", platform::kMozillaCommandKey, ""),
                  r.thunderbirdOnPath ? "\"" + (root / "bin/thunderbird").string() + "\" -mail"
                                      : std::string(Registery1::kKeyNotFound))
            << r.name;
        // Reading derived facts must not create the machine registry database.
        EXPECT_FALSE(fs::exists(env.machineDir() / "registry.db")) << "facts are never written: " << r.name;
    }
}

// Once a value is stored, it is returned instead of the derived fact.
TEST(MailFacts, StoredValuesWin) {
    testsupport::TempEnv env;
    fs::path root = env.root();
    env.set("XDG_CONFIG_DIRS", (root / "etc/xdg").string());
    env.set("XDG_DATA_DIRS", (root / "usr/share").string());
    env.set("PATH", (root / "bin").string());
    testsupport::writeFile(root / "bin/thunderbird", "#!/bin/sh\n");
    fs::permissions(root / "bin/thunderbird", fs::perms::owner_all);
    testsupport::writeFile(root / "home/.config/mimeapps.list", defaults("thunderbird.desktop"));
    testsupport::writeFile(root / "usr/share/applications/thunderbird.desktop", kDesktopFile);
    // Confirms first that the fact derives to "Mozilla", so the later "Microsoft Outlook" can only
    // come from the store.
    ASSERT_EQ(ReadRegString("HKLM", platform::kMailClientsKey, ""), "Mozilla");

    ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMailClientsKey, "", "Microsoft Outlook"));
    // An empty stored string still overrides the derived command.
    ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMozillaCommandKey, "", ""));
    EXPECT_EQ(ReadRegString("HKLM", platform::kMailClientsKey, ""), "Microsoft Outlook");
    EXPECT_EQ(ReadRegString("HKLM", platform::kMozillaCommandKey, ""), "");
}

// Covers the Thunderbird desktop-id forms accepted: plain, reverse-domain, doubled with an
// underscore, and icedove. Other clients and the empty id are rejected.
TEST(MailFacts, ThunderbirdIds) {
    struct Row {
        const char* id;
        bool thunderbird;
    } rows[] = {
        {"thunderbird.desktop", true},
        {"org.mozilla.Thunderbird.desktop", true},
        {"thunderbird_thunderbird.desktop", true},
        {"icedove.desktop", true},
        {"evolution.desktop", false},
        {"", false},
        {"org.kde.kmail2.desktop", false},
    };
    // Each row reports its id, so a failure names the form that broke.
    for (auto& r : rows) EXPECT_EQ(platform::isThunderbirdDesktopId(r.id), r.thunderbird) << r.id;
}
