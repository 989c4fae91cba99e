// The built `morvane` with the real Ghostscript behind the bridge, headless, for a
// fresh user in a private world; the PDFs checked with pdfinfo and pdftotext.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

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

namespace {

// A DSC document of n pages ("Page 1" ...), as applications and CUPS write them.
std::string dsc(int n, const std::string& after = "") {
    std::string ps = "%!PS-Adobe-3.0\n%%Pages: " + std::to_string(n) + "\n%%EndComments\n";
    for (int i = 1; i <= n; ++i)
        ps += "%%Page: " + std::to_string(i) + " " + std::to_string(i) +
              "\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Page " + std::to_string(i) +
              ") show showpage\n";
    return ps + "%%EOF\n" + after;
}

// A PDF whose page tree is empty.
const char* kPdfWithoutPages =
    "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\n"
    "endobj\ntrailer\n<< /Root 1 0 R /Size 3 >>\n%%EOF\n";

std::map<std::string, std::string> folderContents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = testsupport::readFile(e.path());
    return files;
}

}  // namespace

// Bad and awkward inputs: no run overwrites or deletes a file that is not its own, a
// PDF appears only complete, and a run without a usable PDF ends with 2, keeps its
// input and says why. "after" lists every file of the folder afterwards: its content,
// "=" as before, or "pdf:N" for a PDF of N pages.
TEST(ConverterE2E, BadInputCorpus) {
    const std::string page = dsc(1);
    struct Row {
        const char* name;
        std::map<std::string, std::string> before;
        std::string input;       // as given on the command line, from inside the folder
        const char* notKillPdf;  // "Don't overwrite"
        int exitCode;
        const char* says;  // part of the message box ("" none)
        std::map<std::string, std::string> after;
    } rows[] = {
        {"dashIsNoSwitch", {{"-x.ps", page}}, "-x.ps", "true", 0, "", {{"-x.pdf", "pdf:1"}}},
        {"atIsNoArgumentFile", {{"@x.ps", page}}, "@x.ps", "true", 0, "", {{"@x.pdf", "pdf:1"}}},
        {"outputNameIsTheInput", {{"doc.ps.pdf", page}}, "doc.ps.pdf", "false", 0, "",
         {{"doc.ps(1).pdf", "pdf:1"}}},
        {"percentD", {{"a%d.ps", page}, {"a1.pdf", "old"}}, "a%d.ps", "true", 0, "",
         {{"a%d.pdf", "pdf:1"}, {"a1.pdf", "="}}},
        {"doublePercent", {{"50%%.ps", page}, {"50%.pdf", "old"}}, "50%%.ps", "false", 0, "",
         {{"50%%.pdf", "pdf:1"}, {"50%.pdf", "="}}},
        {"percentAtTheEnd", {{"100%.ps", page}}, "100%.ps", "true", 0, "", {{"100%.pdf", "pdf:1"}}},
        {"notUtf8", {{"M\xfcller.ps", page}, {"Mller.pdf", "old"}}, "M\xfcller.ps", "false", 0, "",
         {{"M\xfcller.pdf", "pdf:1"}, {"Mller.pdf", "="}}},
        {"empty", {{"empty.ps", ""}}, "empty.ps", "true", 2, "empty, cut off or holds no page",
         {{"empty.ps", "="}}},
        {"cutInsideAPage", {{"cut.ps", dsc(3).substr(0, dsc(3).find("(Page 2") + 4)}}, "cut.ps", "true", 2, "",
         {{"cut.ps", "="}}},
        {"cutBetweenPages", {{"cut.ps", dsc(3).substr(0, dsc(3).find("%%Page: 2"))}}, "cut.ps", "true", 2,
         "empty, cut off or holds no page", {{"cut.ps", "="}}},
        {"trailerCountMissing",
         {{"cut.ps", "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n" +
                         dsc(2).substr(dsc(2).find("%%Page: 1"), dsc(2).find("%%Page: 2") - dsc(2).find("%%Page: 1"))}},
         "cut.ps", "true", 2, "empty, cut off or holds no page", {{"cut.ps", "="}}},
        {"notPostScript", {{"notes.txt", "just some words\n"}}, "notes.txt", "true", 2,
         "neither PostScript nor PDF", {{"notes.txt", "="}}},
        {"pdfWithoutPages", {{"none.pdf.ps", kPdfWithoutPages}}, "none.pdf.ps", "true", 2,
         "empty, cut off or holds no page", {{"none.pdf.ps", "="}}},
        {"junkAfterTheLastPage", {{"junk.ps", dsc(2, "junk after the end\n")}}, "junk.ps", "true", 0, "",
         {{"junk.pdf", "pdf:2"}}},
        {"errorBeforeTheLastPage",
         {{"bad.ps", dsc(2).insert(dsc(2).find("%%Page: 2"), "nosuchoperator\n")}}, "bad.ps", "true", 2,
         "Please remove GhostScript", {{"bad.ps", "="}}},
    };
    for (auto& r : rows) {
        World w;
        fs::path dir = w.env.root() / "jobs";
        fs::create_directories(dir);
        for (auto& [name, text] : r.before) testsupport::writeFile(dir / name, text);
        // A first start writes the settings; then the row's choice.
        EXPECT_EQ(w.morvane({"config"}), 0);
        Registery1::WriteRegString("HKCU", "software\\quarn\\morvane", "NotKillPDF", r.notKillPdf);
        std::string out;
        int code = testsupport::runCommand(
            "cd " + quote(dir.string()) + " && " + quote((testsupport::binDir() / "morvane").string()) + " " +
                quote(r.input) + " /a 2>&1",
            &out);
        EXPECT_EQ(code, r.exitCode) << r.name << "\n" << out;
        if (*r.says) {
            EXPECT_NE(out.find(r.says), std::string::npos) << r.name << "\n" << out;
        }
        if (r.exitCode != 0) {
            EXPECT_EQ(out.find("reinstall") == std::string::npos,
                      std::string(r.says).find("GhostScript") == std::string::npos)
                << r.name << "\n" << out;
        }
        std::map<std::string, std::string> files = folderContents(dir);
        std::set<std::string> names;
        for (auto& [name, text] : files) names.insert(name);
        std::set<std::string> expectedNames;
        for (auto& [name, what] : r.after) expectedNames.insert(name);
        EXPECT_EQ(names, expectedNames) << r.name;
        for (auto& [name, what] : r.after) {
            if (!files.count(name)) continue;
            if (what == "=")
                EXPECT_EQ(files[name], r.before.at(name)) << r.name << ": " << name;
            else if (what.rfind("pdf:", 0) == 0)
                EXPECT_EQ(pages(dir / name), std::stoi(what.substr(4))) << r.name << ": " << name;
            else
                EXPECT_EQ(files[name], what) << r.name << ": " << name;
        }
    }
}

// Five conversions at once whose PDFs share one name: each input gives its own PDF,
// all pages there, nothing lost, whatever the order in which they finish.
TEST(ConverterE2E, ConcurrentConversionsClaimTheirOwnNames) {
    World w;
    EXPECT_EQ(w.morvane({"config"}), 0);
    const std::vector<std::string> inputs = {"r.ps", "r.PS", "r.Ps", "r.pS", "r.ps.ps"};
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::vector<std::string> texts;
        for (size_t p = 0; p <= i; ++p) texts.push_back("input" + std::to_string(i) + "page" + std::to_string(p));
        w.ps(inputs[i], texts);
    }
    std::string cmd;
    for (auto& in : inputs)
        cmd += quote((testsupport::binDir() / "morvane").string()) + " " + quote((w.dir / in).string()) +
               " /a > /dev/null 2>&1 & ";
    EXPECT_EQ(testsupport::runCommand(cmd + "wait"), 0);
    // r.ps.ps gives r.ps.pdf; the other four share r.pdf and are numbered.
    std::set<std::string> seen;
    for (const char* pdf : {"r.pdf", "r(1).pdf", "r(2).pdf", "r(3).pdf", "r.ps.pdf"}) {
        ASSERT_TRUE(fs::exists(w.dir / pdf)) << pdf;
        std::string t = text(w.dir / pdf);
        size_t at = t.find("input");
        ASSERT_NE(at, std::string::npos) << pdf;
        std::string which = t.substr(at, 6);
        EXPECT_TRUE(seen.insert(which).second) << pdf << " repeats " << which;
        EXPECT_EQ(pages(w.dir / pdf), which[5] - '0' + 1) << pdf;
    }
    // The inputs went, each after its own PDF was complete; nothing hidden is left.
    EXPECT_EQ(countFiles(w.dir), 5u);
}

// A full disk is said as such, and the input stays.
TEST(ConverterE2E, FullDiskIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    World w;
    EXPECT_EQ(w.morvane({"config"}), 0);
    fs::path small = w.env.root() / "small";
    fs::create_directories(small);
    if (testsupport::runCommand("mount -t tmpfs -o size=128k tmpfs " + quote(small.string()) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Noise hardly compresses: the PDF needs far more than the 128 KB there are.
    std::string ps = "%!PS-Adobe-3.0\n%%Pages: 20\n%%EndComments\n/seed 1 def\n"
                     "/rnd { /seed seed 1103515245 mul 12345 add 2147483647 and def seed -16 bitshift 255 and } def\n"
                     "/row 750 string def\n";
    for (int p = 0; p < 20; ++p)
        ps += "gsave 72 72 translate 500 500 scale 250 250 8 [250 0 0 250 0 0]\n"
              "{ 0 1 749 { row exch rnd put } for row } false 3 colorimage grestore showpage\n";
    ps += "%%EOF\n";
    testsupport::writeFile(small / "big.ps", ps);
    std::string out;
    int code = testsupport::runCommand(
        quote((testsupport::binDir() / "morvane").string()) + " " + quote((small / "big.ps").string()) + " /a 2>&1",
        &out);
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(small)) left.insert(e.path().filename().string());
    testsupport::runCommand("umount " + quote(small.string()));
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("the disk is full"), std::string::npos) << out;
    EXPECT_EQ(out.find("reinstall"), std::string::npos) << out;
    EXPECT_EQ(left, std::set<std::string>{"big.ps"});
}
