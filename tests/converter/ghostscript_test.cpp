// Finding Ghostscript, the title header, and the Ghostscript command line.

#include "converter/ghostscript.h"

#include <gtest/gtest.h>

#include "converter/settings.h"
#include "converter_env.h"

using namespace Morvane1;
namespace fs = std::filesystem;

namespace {

const char* const kAfpl = "software\\afpl ghostscript";

// Builds a State carrying the default conversion settings (prepress, compatibility 1.3, 600 dpi
// for fonts and images) with the given Ghostscript path; DefaultsExactly pins the exact option
// string these values produce, so changing a value here changes that expectation.
State defaults(const std::string& gs) {
    State s;
    s.gswin32c = gs;
    s.Param = kDefaultParam;
    s.PdfQuality = "prepress";
    s.PdfVersion = "1.3";
    s.PdfFontRes = "600";
    s.PdfImageRes = "600";
    return s;
}

}  // namespace

// Each row builds its own registry under the AFPL key and checks the path LookupGhostscript
// derives: the folder of the GS_DLL value with the file name swapped for gswin32c.exe, the later
// of two version subkeys winning, the DLL name matched without regard to case, and an empty result
// when no usable GS_DLL exists; only a missing key yields "nicht gefunden".
TEST(LookupGhostscript, RegistryCases) {
    struct Row {
        const char* name;
        // An empty second element makes the loop write an unrelated value instead, so the version
        // subkey exists but has no GS_DLL.
        std::vector<std::pair<std::string, std::string>> versions;  // subkey, GS_DLL ("" = no value)
        bool keyOnly;
        std::string expected;
    } rows[] = {
        {"lastVersionWins",
         {{"7.04", "/gs/gs7.04/bin/gsdll32.dll"}, {"8.00", "/gs/gs8.00/bin/gsdll32.dll"}},
         false,
         "/gs/gs8.00/bin/gswin32c.exe"},
        {"upperCaseDll", {{"8.00", "/gs/gs8.00/bin/GSDLL32.DLL"}}, false, "/gs/gs8.00/bin/gswin32c.exe"},
        {"noGsDll", {{"8.00", ""}}, false, ""},
        {"otherLibrary", {{"8.00", "/gs/bin/libgs.so"}}, false, ""},
        {"noSubkeys", {}, true, ""},
        {"noKey", {}, false, "nicht gefunden"},
    };
    for (auto& r : rows) {
        // A fresh environment per row keeps registry writes and log text from one row out of the
        // next.
        convtest::ConverterEnv c;
        c.debugOn();
        // Writing the key's default value creates the key itself without any version subkey, the
        // noSubkeys case.
        if (r.keyOnly) Registery1::WriteRegString("HKLM", kAfpl, "", "");
        for (auto& [version, dll] : r.versions) {
            if (dll.empty())
                Registery1::WriteRegString("HKLM", std::string(kAfpl) + "\\" + version, "other", "x");
            else
                Registery1::WriteRegString("HKLM", std::string(kAfpl) + "\\" + version, "GS_DLL", dll);
        }
        EXPECT_EQ(LookupGhostscript(GsProduct::Afpl), r.expected) << r.name;
        // With debugging on, every row, including the not-found ones, must log the search line
        // tagged 0021 followed by the result line.
        EXPECT_NE(c.log().find("0021 GSwin32C.exe suchen...\r\n0021 GSwin32C.exe ist: "), std::string::npos)
            << r.name;
    }
}

// The GNU key is read the same way as the AFPL key, but this lookup writes no log line even with
// debugging on.
TEST(LookupGhostscript, GnuKeyAndNoLogLines) {
    convtest::ConverterEnv c;
    c.debugOn();
    Registery1::WriteRegString("HKLM", "software\\gnu ghostscript\\7.06", "GS_DLL", "/gnu/bin/gsdll32.dll");
    EXPECT_EQ(LookupGhostscript(GsProduct::Gnu), "/gnu/bin/gswin32c.exe");
    EXPECT_EQ(c.log(), "");
}

// registerGhostscript stores a Windows-style gswin32c.exe path; GhostscriptExists must accept it
// only when a program really stands behind that name in the registered folder, and reject the
// empty string, the not-found sentinel and a bare name without a folder.
TEST(GhostscriptExists, NativeProgramBehindTheWindowsName) {
    convtest::ConverterEnv c;
    fs::path gs = c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs");
    struct Row {
        const char* name;
        std::string path;
        bool exists;
    } rows[] = {
        {"registered", gs.string(), true},
        {"otherFolder", (c.env.root() / "elsewhere/gswin32c.exe").string(), false},
        {"empty", "", false},
        {"sentinel", "nicht gefunden", false},
        {"bareName", "gswin32c.exe", false},
    };
    for (auto& r : rows) EXPECT_EQ(GhostscriptExists(r.path), r.exists) << r.name;
}

// The title is the file name without its folder (either slash counts), without the
// office-application prefixes and without its extensions; prefixes and extensions are matched
// case-sensitively, so "WORD - x.PDF" is kept whole, and ".html" must be removed as a whole, not
// read as ".htm" plus a leftover "l".
TEST(TitleFromOutput, RemovesPrefixesAndExtensions) {
    struct Row {
        const char* name;
        const char* output;
        const char* title;
    } rows[] = {
        {"word", "/out/Microsoft Word - Brief.doc.pdf", "Brief"},
        {"excel", "/out/Microsoft Excel - Zahlen.xls.pdf", "Zahlen"},
        {"plain", "/out/report.pdf", "report"},
        {"caseSensitive", "/out/WORD - x.PDF", "WORD - x.PDF"},
        {"htmlBeforeHtm", "/out/page.html.pdf", "page"},
        {"backslashToo", "C:\\in\\a.pdf", "a"},
    };
    for (auto& r : rows) EXPECT_EQ(TitleFromOutput(r.output), r.title) << r.name;
}

// The author line comes from the stored PsFor value and falls back to the USERNAME login name when
// that value is empty or absent; the header goes into the temporary folder, its path is also kept
// in state.headerFile, and the file is readable and writable by its owner only.
TEST(WriteTitleHeader, FiveLinesWithAuthor) {
    struct Row {
        const char* name;
        const char* psFor;  // nullptr: not stored
        std::string author;
    } rows[] = {
        {"psFor", "Anna Berg", "Anna Berg"},
        {"emptyPsForTakesLoginName", "", "tester"},
        {"noKeyTakesLoginName", nullptr, "tester"},
    };
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        c.env.set("USERNAME", "tester");
        if (r.psFor) c.setReg("PsFor", r.psFor);
        std::string path = WriteTitleHeader("/out/Microsoft Word - Brief.doc.pdf");
        ASSERT_FALSE(path.empty()) << r.name;
        EXPECT_EQ(path, state.headerFile);
        EXPECT_EQ(fs::path(path).parent_path(), c.env.tmpDir()) << r.name;
        EXPECT_EQ(testsupport::readFile(path),
                  "%!PS-Adobe-3.0\r\n%%Creator: Morvane 2.0 (https://www.morvane.org/)\r\n%%Title: Brief\r\n"
                  "%%For: " +
                      r.author + "\r\n%%EndComments\r\n")
            << r.name;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST(WriteTitleHeader, LineBreakInNameStaysInTheComment) {
    // CR and LF each become a blank, so "a\r\nquit" turns into "a  quit" and "me\n" into "me ",
    // and no part of a name can start a new PostScript line after the comment.
    EXPECT_EQ(TitleHeaderText("a\r\nquit", "me\n"),
              "%!PS-Adobe-3.0\r\n%%Creator: Morvane 2.0 (https://www.morvane.org/)\r\n%%Title: a  quit\r\n"
              "%%For: me \r\n%%EndComments\r\n");
}

// A symbolic link to a user file occupies the name the header would be written to;
// WriteTitleHeader must choose another name and leave the linked file's text unchanged.
TEST(WriteTitleHeader, NeverWritesThroughAnExistingName) {
    convtest::ConverterEnv c;
    // The name the first draw gives, taken by a link to a file of the user's.
    std::string first = c.env.tmpDir().string() + "/~" + std::to_string(int(99999 * Rnd())) + ".ps";
    // The name is drawn before resetState(); the test relies on the header's first draw producing
    // this same name, otherwise the EXPECT_NE below would pass trivially.
    resetState();
    fs::path victim = c.env.root() / "victim.txt";
    testsupport::writeFile(victim, "keep");
    fs::create_symlink(victim, first);
    std::string path = WriteTitleHeader("/out/a.pdf");
    EXPECT_FALSE(path.empty());
    EXPECT_NE(path, first);
    EXPECT_EQ(testsupport::readFile(victim), "keep");
}

// When TMPDIR names a folder that does not exist, the header is not written: the result and
// state.headerFile are empty, and a line tagged 030 logs the attempted path, which begins with the
// folder followed by "/~".
TEST(WriteTitleHeader, MissingTempFolderIsLogged) {
    convtest::ConverterEnv c;
    c.env.set("TMPDIR", (c.env.root() / "gone").string());
    c.debugOn();
    EXPECT_EQ(WriteTitleHeader("/out/a.pdf"), "");
    EXPECT_EQ(state.headerFile, "");
    EXPECT_NE(c.log().find("030 Titelkopf nicht geschrieben: " + (c.env.root() / "gone").string() + "/~"),
              std::string::npos)
        << c.log();
}

// The run string uses '#' in place of '=' for most switches, keeps the double blank before
// -dPDFSETTINGS and appends the header file last; the logged string shows "Gswin32c" instead of
// the full path, writes "- c" and "- f", and leaves out the header file.
TEST(BuildGsCommand, DefaultsExactly) {
    State s = defaults("/gs/gs8.00/bin/gswin32c.exe");
    GsCommand cmd = BuildGsCommand(s, "/in/a.ps", "/in/a.pdf", "/tmp/~5.ps");
    const std::string options =
        "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -dConvertCMYKImagesToRGB#false "
        "-dAutoRotatePages#/PageByPage -dSubsetFonts#true  -dPDFSETTINGS=/prepress -dCompatibilityLevel#1.3 "
        "-r600 "
        "-dGreyImageResolution=600 -dColorImageResolution=600";
    EXPECT_EQ(cmd.run, "/gs/gs8.00/bin/gswin32c.exe " + options +
                           " -sOutputFile#/in/a.pdf -c .setpdfwrite -f /in/a.ps /tmp/~5.ps");
    EXPECT_EQ(cmd.logged, "Gswin32c " + options + " -sOutputFile#/in/a.pdf - c .setpdfwrite - f /in/a.ps");
}

// Only the part from -sOutputFile on is compared; a name with a blank is put in quotes and any
// quote inside it gets a backslash, an input that already starts with a quote (a list of merged
// files) is passed unchanged, and an empty header name adds nothing at the end.
TEST(BuildGsCommand, NamesQuotedWhenNeeded) {
    struct Row {
        const char* name;
        std::string input, output, header;
        std::string tail;  // from " -sOutputFile#" on
    } rows[] = {
        {"blanks", "/my files/a.ps", "/my files/a.pdf", "/tmp/~1.ps",
         " -sOutputFile#\"/my files/a.pdf\" -c .setpdfwrite -f \"/my files/a.ps\" /tmp/~1.ps"},
        {"mergeListUnchanged", "\"/i/a.pdf\" \"/i/b c.pdf\" ", "/o/all.pdf", "/tmp/~1.ps",
         " -sOutputFile#/o/all.pdf -c .setpdfwrite -f \"/i/a.pdf\" \"/i/b c.pdf\"  /tmp/~1.ps"},
        {"quoteInName", "/i/say \"hi\".ps", "/i/x.pdf", "/tmp/~1.ps",
         " -sOutputFile#/i/x.pdf -c .setpdfwrite -f \"/i/say \\\"hi\\\".ps\" /tmp/~1.ps"},
        {"headerWithBlank", "/i/a.ps", "/i/a.pdf", "/my tmp/~1.ps",
         " -sOutputFile#/i/a.pdf -c .setpdfwrite -f /i/a.ps \"/my tmp/~1.ps\""},
        {"noHeader", "/i/a.ps", "/i/a.pdf", "", " -sOutputFile#/i/a.pdf -c .setpdfwrite -f /i/a.ps"},
    };
    for (auto& r : rows) {
        GsCommand cmd = BuildGsCommand(defaults("/gs/gswin32c.exe"), r.input, r.output, r.header);
        EXPECT_EQ(cmd.run.substr(cmd.run.find(" -sOutputFile#")), r.tail) << r.name;
    }
}

// Each permitted read becomes its own --permit-file-read switch, placed after the resolution
// options and before -sOutputFile; when the path has a blank, the whole switch, name included, is
// quoted.
TEST(BuildGsCommand, PermittedReadsBeforeTheOutput) {
    GsCommand cmd = BuildGsCommand(defaults("/gs/gswin32c.exe"), "/o/MultiDoc.ps", "/o/MultiDoc.pdf", "",
                                   {"/w/1.ps", "/my w/2.ps"});
    EXPECT_NE(cmd.run.find("-dColorImageResolution=600 --permit-file-read=/w/1.ps "
                           "\"--permit-file-read=/my w/2.ps\" -sOutputFile#/o/MultiDoc.pdf"),
              std::string::npos)
        << cmd.run;
}

// The Ghostscript path points to a missing folder, so the run cannot start (exit code -1,
// NotStarted), yet the logged command already shows that a 300 dpi font resolution also set the
// image resolution to 300.
TEST(ConvertFile, ThreeHundredDpiSetsTheImageResolution) {
    convtest::ConverterEnv c;
    c.debugOn();
    state = defaults((c.env.root() / "none/gswin32c.exe").string());
    state.debugOn = true;
    state.PdfFontRes = "300";
    fs::path dir = c.env.root() / "in";
    testsupport::writeFile(dir / "a.ps", "%!PS\n");
    ConvertResult r = ConvertFile((dir / "a.ps").string(), (dir / "a.pdf").string());
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.outcome, ConvertOutcome::NotStarted);
    EXPECT_EQ(state.PdfImageRes, "300");
    EXPECT_NE(c.log().find(" -r300 -dGreyImageResolution=300 -dColorImageResolution=300"), std::string::npos);
    // The header, the run's own folder and its hidden PDF are gone again even when
    // Ghostscript could not start.
    EXPECT_TRUE(fs::is_empty(c.env.tmpDir()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Read paths are taken only from a file named MultiDoc.ps whose every non-empty line is "(absolute
// path) run"; escaped parentheses are decoded, and any other line, such as a wildcard, "..", a
// relative path, a ':' or an unescaped parenthesis, empties the whole list rather than dropping
// that line.
TEST(CollectionReads, OnlyTheAssistantsRunLines) {
    struct Row {
        const char* name;
        const char* fileName;
        std::string text;
        std::vector<std::string> expected;
    } rows[] = {
        {"collection", "MultiDoc.ps", "(/w/1.ps) run\r\n(/w/2.ps) run\r\n\r\n", {"/w/1.ps", "/w/2.ps"}},
        {"blankInFolder", "MultiDoc.ps", "(/my w/1.ps) run\r\n\r\n", {"/my w/1.ps"}},
        {"escapedParenthesesInFolder", "MultiDoc.ps", "(/w/Work \\(old\\)/1.ps) run\r\n", {"/w/Work (old)/1.ps"}},
        {"unescapedParenthesis", "MultiDoc.ps", "(/w/Work (old)/1.ps) run\r\n", {}},
        {"otherName", "Other.ps", "(/w/1.ps) run\r\n", {}},
        {"morePostScript", "MultiDoc.ps", "(/w/1.ps) run\r\nshowpage\r\n", {}},
        {"wildcard", "MultiDoc.ps", "(/w/*) run\r\n", {}},
        {"dotDot", "MultiDoc.ps", "(/w/../etc/passwd) run\r\n", {}},
        {"relative", "MultiDoc.ps", "(1.ps) run\r\n", {}},
        {"listSeparator", "MultiDoc.ps", "(/w/a:/etc/x) run\r\n", {}},
        {"escapedParenthesis", "MultiDoc.ps", "(/w/a\\) run\r\n", {}},
        {"empty", "MultiDoc.ps", "", {}},
    };
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        fs::path file = c.env.root() / r.fileName;
        testsupport::writeFile(file, r.text);
        EXPECT_EQ(CollectionReads(file.string()), r.expected) << r.name;
    }
}

// The label is the size divided by 1000 and rounded down (1999 bytes gives "1 kB"), and a missing
// file is labelled like an empty one.
TEST(SizeLabel, WholeKilobytesOfThousandBytes) {
    convtest::ConverterEnv c;
    struct Row {
        const char* name;
        long size;  // -1: no file
        const char* label;
    } rows[] = {{"exactly2000", 2000, "2 kB"},
                {"just1999", 1999, "1 kB"},
                {"empty", 0, "0 kB"},
                {"missing", -1, "0 kB"}};
    for (auto& r : rows) {
        fs::path p = c.env.root() / (std::string(r.name) + ".pdf");
        if (r.size >= 0) testsupport::writeFile(p, std::string(size_t(r.size), 'x'));
        EXPECT_EQ(SizeLabel(p.string()), r.label) << r.name;
    }
}

// Without the distribution's Ghostscript the bridge is found on disk but converts
// nothing: it must not count, or the user never learns that Ghostscript is missing.
TEST(CheckGhostscript, BridgeCountsOnlyWithGhostscriptBehindIt) {
    convtest::ConverterEnv c;
    // The bridge is the program built next to the tests; the stored form of its path carries the
    // .exe suffix.
    std::string bridge = (testsupport::binDir() / "gswin32c").string();
    std::string asStored = (testsupport::binDir() / "gswin32c.exe").string();
    ASSERT_TRUE(fs::exists(bridge));
    // With MORVANE_GS unset the bridge has no Ghostscript behind it, so IsIdleBridge is true; a
    // different script at the same name is not the bridge, and an empty second argument still lets
    // the stored path be recognized.
    EXPECT_TRUE(IsIdleBridge(asStored, bridge)) << "MORVANE_GS names nothing here";
    fs::path other = c.env.root() / "other/gswin32c";
    testsupport::writeFile(other, "#!/bin/sh\n");
    fs::permissions(other, fs::perms::owner_all);
    EXPECT_FALSE(IsIdleBridge((c.env.root() / "other/gswin32c.exe").string(), bridge));
    EXPECT_TRUE(IsIdleBridge(asStored, "")) << "known by its mark as well";
    // Once a real Ghostscript is available to the bridge, it no longer counts as idle.
    c.useRealGhostscript();
    EXPECT_FALSE(IsIdleBridge(asStored, bridge));
}

namespace {
std::string g_found;
// Replaces the disk search for the test: it checks that only gswin32c.exe is searched for and
// returns the row's prepared hit.
std::string fakeDriveSearch(const std::string& name) {
    EXPECT_EQ(name, "gswin32c.exe");
    return g_found;
}
}  // namespace

// CheckGhostscript keeps a stored path that still exists, then tries the AFPL key (0021), the GNU
// key (0022) and the disk search (0023) in that order; a new path is logged with its tag and
// written to the gswin32c setting, while hits in a recycler or trash folder count as nothing found
// (0024) and the stored path stays.
TEST(CheckGhostscript, ThreeSourcesInOrder) {
    struct Row {
        const char* name;
        bool storedExists, afpl, gnu;
        std::string driveHit;  // "{r}" is the test's root
        const char* tag;       // "" = no new path logged
        bool found;
    } rows[] = {
        {"storedPathKept", true, true, true, "", "", true},
        {"afplFirst", false, true, true, "{r}/disk/gswin32c", "0021", true},
        {"gnuSecond", false, false, true, "{r}/disk/gswin32c", "0022", true},
        {"driveSearchLast", false, false, false, "{r}/disk/gswin32c", "0023", true},
        {"recyclerDoesNotCount", false, false, false, "{r}/RECYCLER/S-1/gswin32c", "0024", false},
        {"trashDoesNotCount", false, false, false, "{r}/home/.local/share/Trash/files/gswin32c", "0024",
         false},
        {"nothing", false, false, false, "", "0024", false},
    };
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        c.debugOn();
        fs::path root = c.env.root();
        fs::path stored = c.registerGhostscript("software\\stored", "1", root / "stored", r.storedExists);
        state.gswin32c = stored.string();
        if (r.afpl) c.registerGhostscript(kAfpl, "8.00", root / "afpl");
        if (r.gnu) c.registerGhostscript("software\\gnu ghostscript", "7.06", root / "gnu");
        g_found = r.driveHit;
        // Replaces every "{r}" marker, not just the first one, with the row's temporary root.
        for (size_t at; (at = g_found.find("{r}")) != std::string::npos;)
            g_found.replace(at, 3, root.string());
        setDriveSearch(fakeDriveSearch);
        EXPECT_EQ(CheckGhostscript(), r.found) << r.name;
        // The search hook is reset so that later tests use the real search again.
        setDriveSearch(nullptr);
        // For 0024 and for an unchanged stored path, state.gswin32c must still hold the stored
        // path.
        std::string expectedPath = std::string(r.tag) == "0021"   ? (root / "afpl/gswin32c.exe").string()
                                   : std::string(r.tag) == "0022" ? (root / "gnu/gswin32c.exe").string()
                                   : std::string(r.tag) == "0023" ? g_found
                                                                  : stored.string();
        EXPECT_EQ(state.gswin32c, expectedPath) << r.name;
        if (std::string(r.tag) == "0024") {
            EXPECT_NE(c.log().find("0024 Kein GSwin32C.exe \r\n"), std::string::npos) << r.name;
        } else if (*r.tag) {
            EXPECT_NE(c.log().find(std::string(r.tag) + " Neuer GSwin32C.exe: " + expectedPath + "\r\n"),
                      std::string::npos)
                << r.name << c.log();
            EXPECT_EQ(c.reg("gswin32c"), expectedPath) << r.name;
        } else {
            EXPECT_EQ(c.log().find("Neuer"), std::string::npos) << r.name;
        }
    }
}

// Another installation's bridge (a copy of ours in /opt/morvane) found on the disks or
// stored by an earlier run: without gs it converts nothing, so it must not count, nor
// be stored; with gs it counts like any Ghostscript.
TEST(CheckGhostscript, AnotherInstallationsBridgeCountsOnlyWithGhostscript) {
    // A copy of the bridge in a different folder counts only when MORVANE_GS names a runnable gs,
    // whether the copy was found by the disk search or stored earlier; without gs nothing is found
    // and its path is not stored.
    struct Row {
        const char* name;
        bool gsThere;
        bool stored;  // else found by the drive search
        bool found;
    } rows[] = {
        {"foundWithoutGs", false, false, false},
        {"storedWithoutGs", false, true, false},
        {"foundWithGs", true, false, true},
        {"storedWithGs", true, true, true},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        convtest::ConverterEnv c;
        c.debugOn();
        fs::path other = c.env.root() / "opt/morvane/gswin32c";
        fs::create_directories(other.parent_path());
        fs::copy_file(testsupport::binDir() / "gswin32c", other);
        const std::string asStored = (other.parent_path() / "gswin32c.exe").string();
        if (r.gsThere) {
            fs::path gs = c.env.root() / "usr/bin/gs";
            testsupport::writeFile(gs, "#!/bin/sh\nexit 0\n");
            fs::permissions(gs, fs::perms::owner_all);
            c.env.set("MORVANE_GS", gs.string());
        }
        if (r.stored) c.setReg("gswin32c", asStored);
        // The stored rows start from the copy's .exe path, and the search rows start from an empty
        // path so that the disk search is reached.
        state.gswin32c = r.stored ? asStored : "";
        g_found = r.stored ? "" : other.string();
        setDriveSearch(fakeDriveSearch);
        EXPECT_EQ(CheckGhostscript(), r.found);
        setDriveSearch(nullptr);
        if (!r.found) {
            EXPECT_NE(c.log().find("0024 Kein GSwin32C.exe \r\n"), std::string::npos) << c.log();
            EXPECT_EQ(c.log().find("Neuer GSwin32C.exe"), std::string::npos) << c.log();
            // The copy's path must not end up in the gswin32c setting.
            EXPECT_NE(c.reg("gswin32c"), other.string());
        } else if (r.stored) {
            EXPECT_EQ(state.gswin32c, asStored);
        } else {
            EXPECT_EQ(c.reg("gswin32c"), other.string());
        }
    }
}
