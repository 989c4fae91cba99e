// The built `morvane` with the real Ghostscript behind the bridge, headless, for a
// fresh user in a private world; the PDFs checked with pdfinfo and pdftotext.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "common/registery1.h"
#include "temp_env.h"

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct World {
    testsupport::TempEnv env;
    fs::path dir;

    World() {
        env.set("MORVANE_GS", std::nullopt);
        env.set("MORVANE_UI_CLOCK", "instant");
        env.set("MORVANE_UI_SCRIPT", std::nullopt);
        env.set("DISPLAY", std::nullopt);
        env.set("WAYLAND_DISPLAY", std::nullopt);
        dir = env.root() / "My Documents";
        fs::create_directories(dir);
    }
    // morvane with the arguments as a shell gives them; the exit code.
    int morvane(const std::vector<std::string>& args, std::string* output = nullptr) {
        std::string cmd = quote((testsupport::binDir() / "morvane").string());
        for (auto& a : args) cmd += " " + quote(a);
        return testsupport::runCommand(cmd + " 2>&1", output);
    }
    fs::path ps(const std::string& name, const std::vector<std::string>& pageTexts) {
        std::string text = "%!PS-Adobe-3.0\n";
        for (auto& t : pageTexts)
            text += "/Helvetica findfont 24 scalefont setfont 72 700 moveto (" + t + ") show showpage\n";
        testsupport::writeFile(dir / name, text);
        return dir / name;
    }
    std::string reg(const std::string& name) {
        return Registery1::ReadRegString("HKCU", "software\\quarn\\morvane", name);
    }
};

std::string run(const std::string& cmd) {
    std::string out;
    testsupport::runCommand(cmd + " 2>&1", &out);
    return out;
}

int pages(const fs::path& pdf) {
    std::smatch m;
    std::string info = run("pdfinfo " + quote(pdf.string()));
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

std::string text(const fs::path& pdf) {
    return run("pdftotext " + quote(pdf.string()) + " -");
}

size_t countFiles(const fs::path& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(ConverterE2E, FreshUserSingleFileBesideTheInput) {
    World w;
    fs::path in = w.ps("Annual Report.ps", {"first", "second"});
    std::string out;
    EXPECT_EQ(w.morvane({in.string(), "/a"}, &out), 0) << out;
    fs::path pdf = w.dir / "Annual Report.pdf";
    EXPECT_EQ(pages(pdf), 2);
    EXPECT_EQ(run("qpdf --check " + quote(pdf.string())).find("No syntax or stream encoding errors") ==
                  std::string::npos,
              false);
    EXPECT_FALSE(fs::exists(in));
    // The first start found Ghostscript through the registry: the bridge beside morvane.
    EXPECT_EQ(w.reg("gswin32c"), (testsupport::binDir() / "gswin32c.exe").string());

    // Once more: the PDF that exists is kept and the new one numbered.
    w.ps("Annual Report.ps", {"again"});
    EXPECT_EQ(w.morvane({in.string(), "/a"}, &out), 0) << out;
    EXPECT_EQ(pages(pdf), 2);
    EXPECT_NE(text(w.dir / "Annual Report(1).pdf").find("again"), std::string::npos);
}

TEST(ConverterE2E, InputForms) {
    struct Row {
        const char* name;
        std::vector<std::string> args;  // "{d}" the documents folder
        int exitCode;
        const char* pdf;  // relative to {d}, "" none
        std::vector<std::string> pageTexts;
        std::vector<std::string> kept;  // inputs still there
    } rows[] = {
        {"prn", {"{d}/job.prn", "/a"}, 0, "job.prn.pdf", {"one"}, {}},
        {"merge",
         {"/m", "{d}/All.pdf", "{d}/a.ps", "{d}/b.ps", "{d}/c.ps"},
         0,
         "All.pdf",
         {"alpha", "beta", "gamma"},
         {"a.ps", "b.ps", "c.ps"}},
        // The quiet form is for plain names without blanks.
        {"quietKeepsCase",
         {"/q", "/o", "{p}/Out/Quiet.PDF", "{p}/a.ps"},
         0,
         "../Plain/Out/Quiet.PDF",
         {"alpha"},
         {"../Plain/a.ps"}},
        {"missingInput", {"{d}/gone.ps", "/a"}, 1, "", {}, {}},
        {"notPostScript", {"{d}/notes.txt", "/a"}, 2, "", {}, {"notes.txt"}},
    };
    for (auto& r : rows) {
        World w;
        w.ps("job.prn", {"one"});
        w.ps("a.ps", {"alpha"});
        w.ps("b.ps", {"beta"});
        w.ps("c.ps", {"gamma"});
        testsupport::writeFile(w.dir / "notes.txt", "just some words, no PostScript\n");
        fs::create_directories(w.dir / "Out");
        fs::path plain = w.env.root() / "Plain";
        fs::create_directories(plain / "Out");
        fs::copy_file(w.dir / "a.ps", plain / "a.ps");
        std::vector<std::string> args;
        for (std::string a : r.args) {
            for (size_t at; (at = a.find("{d}")) != std::string::npos;) a.replace(at, 3, w.dir.string());
            for (size_t at; (at = a.find("{p}")) != std::string::npos;) a.replace(at, 3, plain.string());
            args.push_back(a);
        }
        if (std::string(r.name) == "quietKeepsCase") {
            // The quiet form starts by itself only after the countdown of AutoRun: a
            // first start writes the settings, then the user turns it on.
            EXPECT_EQ(w.morvane({"config"}), 0);
            Registery1::WriteRegString("HKCU", "software\\quarn\\morvane", "AutoRun", "true");
        }
        size_t before = countFiles(w.dir);
        std::string out;
        EXPECT_EQ(w.morvane(args, &out), r.exitCode) << r.name << "\n" << out;
        if (*r.pdf) {
            fs::path pdf = w.dir / r.pdf;
            EXPECT_EQ(pages(pdf), int(r.pageTexts.size())) << r.name;
            // Pages in the given order.
            std::string t = text(pdf);
            size_t at = 0;
            for (auto& p : r.pageTexts) {
                size_t found = t.find(p, at);
                EXPECT_NE(found, std::string::npos) << r.name << ": " << p;
                at = found == std::string::npos ? at : found;
            }
        } else {
            // No PDF left behind: the folder holds what it held, less nothing but inputs.
            EXPECT_EQ(countFiles(w.dir), before) << r.name;
        }
        for (auto& k : r.kept) EXPECT_TRUE(fs::exists(w.dir / k)) << r.name << ": " << k;
    }
}

TEST(ConverterE2E, DebugLogShowsTheRun) {
    World w;
    Registery1::WriteRegString("HKCU", "software\\quarn\\morvane", "Debug", "1");
    fs::path in = w.ps("x.ps", {"x"});
    EXPECT_EQ(w.morvane({in.string(), "/a"}), 0);
    std::string log = testsupport::readFile(w.env.stateDir() / "morvane/Morvane.log");
    for (const char* line : {"0013 Schreibe Registery Werte neu...\r\n", "004 Parameter auswerten: ",
                             "030 Starte Umwandlung...\r\n031 Befehlszeile:\r\nGswin32c -q -dSAFER ",
                             "031 gswin32c ist fertig...\r\n", "024 Lösche Inputfile\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// "PDF per Email": the output window hands the PDF to the built mail launcher, which
// opens the mail through xdg-email (here a recording mail program). The converter then
// removes its PDF, and the attachment the mail program reads later is still there.
TEST(ConverterE2E, MailFromTheOutputWindowKeepsTheAttachment) {
    World w;
    fs::path record = w.env.root() / "mailer.record";
    fs::path mailer = w.env.root() / "mailer";
    testsupport::writeFile(mailer, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + "'\n");
    fs::permissions(mailer, fs::perms::owner_all);
    w.env.set("MAILER", mailer.string());
    w.env.set("DE", "generic");
    for (const char* name : {"XDG_CURRENT_DESKTOP", "BROWSER", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "DESKTOP_SESSION"})
        w.env.set(name, std::nullopt);
    ASSERT_TRUE(Registery1::WriteRegString("HKLM", "software\\quarn\\morvane", "mvmailer",
                                           (testsupport::binDir() / "mvmailer").string()));
    fs::path script = w.env.root() / "mail.script";
    testsupport::writeFile(script, "click Output1.cmdEmail\n");
    w.env.set("MORVANE_UI_SCRIPT", script.string());

    fs::path in = w.ps("Brief an Anna.ps", {"hello"});
    std::string out;
    EXPECT_EQ(w.morvane({in.string(), "/a"}, &out), 0) << out;
    EXPECT_FALSE(fs::exists(w.dir / "Brief an Anna.pdf")) << "the converter removed its PDF";
    std::string url = testsupport::readFile(record);
    EXPECT_NE(url.find("subject=Morvane%3A%20Brief%20an%20Anna.pdf"), std::string::npos) << url;
    size_t at = url.find("attach=");
    ASSERT_NE(at, std::string::npos) << url;
    std::string attached = url.substr(at + 7, url.find('&', at) - at - 7);
    std::string decoded;
    for (size_t i = 0; i < attached.size(); ++i) {
        if (attached[i] == '%' && i + 2 < attached.size()) {
            decoded += char(std::stoi(attached.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += attached[i];
        }
    }
    if (decoded.rfind("file://", 0) == 0) decoded = decoded.substr(7);
    EXPECT_EQ(pages(decoded), 1) << decoded;
    EXPECT_NE(text(decoded).find("hello"), std::string::npos);
}
