// The converter's settings: first start, the old settings file, the completeness
// check, the version stamp, and saving.

#include "converter/settings.h"

#include <gtest/gtest.h>

#include "converter/ghostscript.h"
#include "converter_env.h"

using namespace Morvane1;
namespace fs = std::filesystem;

namespace {

// Registry path under which registerGhostscript adds a version subkey, so LoadSettings can find
// the program on a first start.
const char* const kAfpl = "software\\afpl ghostscript";

// Counts tickCheck5 calls on the view; the tests expect none on a first start and exactly one when
// OutputDisable has been deleted.
struct Check5Recorder : OptionsView {
    int ticks = 0;
    void tickCheck5() override { ++ticks; }
};

const char* const kValues[] = {"Version",       "gswin32c",   "Param",       "PdfVersion",
                               "PdfQuality",    "PdfFontRes", "PdfImageRes", "Openpdf",
                               "OutputDisable", "NotKillPDF", "AutoRun",     "DelPs"};

}  // namespace

// Starts from an empty registry with Ghostscript registered under the AFPL key, version 8.00, so
// LoadSettings has to write every value itself.
TEST(LoadSettings, FirstStartWritesTheDefaults) {
    convtest::ConverterEnv c;
    fs::path gs = c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs/gs8.00/bin");
    Check5Recorder window;
    setView(&window);
    c.debugOn();
    LoadSettings();
    struct Row {
        const char* value;
        std::string expected;
    } rows[] = {
        {"Version", "Morvane 2.11"}, {"gswin32c", gs.string()},  {"Param", kDefaultParam},
        {"PdfVersion", "1.3"},       {"PdfQuality", "prepress"}, {"PdfFontRes", "600"},
        {"PdfImageRes", "600"},      {"Openpdf", "0"},           {"OutputDisable", "0"},
        {"NotKillPDF", "true"},      {"AutoRun", "false"},       {"DelPs", "true"},
    };
    // Each of the twelve rows is compared with the stored value, and its name is streamed so a
    // failure names the value.
    for (auto& r : rows) EXPECT_EQ(c.reg(r.value), r.expected) << r.value;
    EXPECT_EQ(state.gswin32c, gs.string());
    EXPECT_EQ(state.Openpdf, "0");
    EXPECT_EQ(window.ticks, 0);
    std::string log = c.log();
    // One contiguous block is matched, so this checks both the lines and their order: "not found",
    // then "write anew", then the search for the program.
    EXPECT_NE(
        log.find(
            "0010 Einstellungen laden:\r\n0011 Registery Werte nicht gefunden\r\n0013 Schreibe Registery "
            "Werte neu...\r\n0021 GSwin32C.exe suchen...\r\n0021 GSwin32C.exe ist: " +
            gs.string() + "\r\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("0015 Version     = Morvane 2.11\r\n0015 Gswin32c    = " + gs.string()),
              std::string::npos);
    EXPECT_NE(log.find(std::string("0015 Param       = ") + kDefaultParam + "\r\n"), std::string::npos);
}

// The comparison is exact, so the trailing blank and -dSAFER are part of what is pinned; the run
// tests append further options after this text.
TEST(LoadSettings, DefaultParameterTextRunsGhostscriptSafely) {
    EXPECT_STREQ(kDefaultParam,
                 "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -dConvertCMYKImagesToRGB#false "
                 "-dAutoRotatePages#/PageByPage -dSubsetFonts#true ");
}

// The old settings file uses keys in mixed case, includes a line without " = " and an unknown key,
// and still has to load without failing.
TEST(LoadSettings, FirstStartTakesTheOldSettingsFileOver) {
    convtest::ConverterEnv c;
    c.debugOn();
    testsupport::writeFile(IniPath(),
                           "gswin32c = /gs/gswin32c.exe\r\n"
                           "Param = -q -dNOPAUSE \r\n"
                           "PdfQuality = printer\r\n"
                           "pdfversion = 1.4\r\n"
                           "PDFFONTRES = 1200\r\n"
                           "pdfimageres = 300\r\n"
                           "NotKillPDF = FALSE\r\n"
                           "autorun = True\r\n"
                           "openpdf = true\r\n"
                           "delps = false\r\n"
                           "noblank\r\n"
                           "unknown = 1\r\n");
    LoadSettings();
    struct Row {
        const char* value;
        const char* expected;
    } rows[] = {
        {"Version", "Morvane 2.11"}, {"gswin32c", "/gs/gswin32c.exe"},
        {"Param", "-q -dNOPAUSE "},  {"PdfVersion", "1.4"},
        {"PdfQuality", "printer"},   {"PdfFontRes", "1200"},
        {"PdfImageRes", "300"},      {"Openpdf", "0"},
        {"OutputDisable", "0"},      {"NotKillPDF", "false"},
        {"AutoRun", "true"},         {"DelPs", "true"},
    };
    // Openpdf and DelPs come out as "0" and "true" although the file says true and false, so these
    // two are not taken from the file; FALSE and True arrive lower-cased as false and true.
    for (auto& r : rows) EXPECT_EQ(c.reg(r.value), r.expected) << r.value;
    EXPECT_NE(c.log().find("0011 Registery Werte nicht gefunden\r\n0012 open Morvane.ini\r\n"),
              std::string::npos);
    // Only read, never changed.
    EXPECT_TRUE(fs::exists(IniPath()));
}

// One missing value makes LoadSettings rewrite all defaults, whether it was never in the old file
// or was deleted from the registry later. For example, the ini's "printer" becomes "prepress", and
// Openpdf becomes "true" where a plain first start writes "0".
TEST(LoadSettings, MissingValueResetsEverything) {
    struct Row {
        const char* name;
        std::string ini;          // "" = no old settings file
        const char* removeValue;  // deleted after a first start, before the second
        const char* openpdf;      // expected afterwards
    } rows[] = {
        {"iniWithoutImageRes", "gswin32c = /gs/gswin32c.exe\r\nPdfQuality = printer\r\n", nullptr, "true"},
        {"paramDeleted", "", "Param", "true"},
        {"delPsDeleted", "", "DelPs", "true"},
    };
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        fs::path gs = c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs/gs8.00/bin");
        if (!r.ini.empty()) testsupport::writeFile(IniPath(), r.ini);
        LoadSettings();
        // resetState clears the in-memory fields before the second LoadSettings, so that run reads
        // the registry with one value gone instead of reusing the first run's state.
        if (r.removeValue) {
            Registery1::DeleteRegEntry("HKCU", Settings::kSuiteKey, r.removeValue);
            resetState();
            c.debugOn();
            LoadSettings();
        }
        EXPECT_EQ(c.reg("PdfQuality"), "prepress") << r.name;
        EXPECT_EQ(c.reg("PdfImageRes"), "600") << r.name;
        EXPECT_EQ(c.reg("Param"), kDefaultParam) << r.name;
        EXPECT_EQ(c.reg("gswin32c"), gs.string()) << r.name;
        EXPECT_EQ(c.reg("Openpdf"), r.openpdf) << r.name;
        EXPECT_EQ(state.Openpdf, r.openpdf) << r.name;
    }
}

// Nothing is registered, so the stored path is the literal text "nicht gefunden".
TEST(LoadSettings, NoGhostscriptAnywhereResetsOnce) {
    convtest::ConverterEnv c;
    c.debugOn();
    LoadSettings();
    EXPECT_EQ(c.reg("gswin32c"), "nicht gefunden");
    std::string log = c.log();
    // The AFPL lookup says "nicht gefunden"; that counts as not set: one reset, and the
    // path stays unset after it without a second one.
    size_t first = log.find("0099"), second = log.find("0099", first + 1);
    // The second search starts one past the first "0099" marker, so finding another marker would
    // mean a second reset.
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(second, std::string::npos) << log;
}

TEST(LoadSettings, GnuGhostscriptWhenNoAfpl) {
    convtest::ConverterEnv c;
    fs::path gs = c.registerGhostscript("software\\gnu ghostscript", "7.06", c.env.root() / "gnu/bin");
    LoadSettings();
    // First start asks AFPL only; the missing path then resets, which asks GNU too.
    EXPECT_EQ(c.reg("gswin32c"), gs.string());
    // Only the reset path writes Openpdf "true", since a first start writes "0"; this confirms the
    // GNU path came from the reset.
    EXPECT_EQ(c.reg("Openpdf"), "true");
}

// A stale version stamp "Morvane 2.0" resets Param to the default and rewrites the stamp in the
// registry. state.Version keeps the stamp as it was read, and other values such as PdfQuality
// survive.
TEST(LoadSettings, OtherVersionStampResetsOnlyParam) {
    convtest::ConverterEnv c;
    c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs/gs8.00/bin");
    LoadSettings();
    c.setReg("Version", "Morvane 2.0");
    c.setReg("Param", "-q -dNOSAFER ");
    c.setReg("PdfQuality", "printer");
    resetState();
    LoadSettings();
    EXPECT_EQ(c.reg("Param"), kDefaultParam);
    EXPECT_EQ(c.reg("Version"), "Morvane 2.11");
    EXPECT_EQ(state.Version, "Morvane 2.0");
    EXPECT_EQ(c.reg("PdfQuality"), "printer");
}

// With the current stamp, a stored Param that lacks -dSAFER reaches state exactly as stored.
TEST(LoadSettings, StoredParamIsUsedAsStored) {
    convtest::ConverterEnv c;
    c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs/gs8.00/bin");
    LoadSettings();
    c.setReg("Param", "-q -dNOSAFER -dNOPAUSE ");
    resetState();
    LoadSettings();
    EXPECT_EQ(state.Param, "-q -dNOSAFER -dNOPAUSE ");
}

// Deleting OutputDisable ticks the output-window box once and resets Openpdf. Note the two
// spellings: the registry gets "0" while state gets "false".
TEST(LoadSettings, OutputDisableDeletedShowsTheOutputWindowAgain) {
    convtest::ConverterEnv c;
    c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs/gs8.00/bin");
    LoadSettings();
    c.setReg("Openpdf", "true");
    Registery1::DeleteRegEntry("HKCU", Settings::kSuiteKey, "OutputDisable");
    resetState();
    Check5Recorder window;
    setView(&window);
    LoadSettings();
    EXPECT_EQ(window.ticks, 1);
    EXPECT_EQ(c.reg("Openpdf"), "0");
    EXPECT_EQ(state.Openpdf, "false");
}

// check5 true stores OutputDisable "0" and false stores "1". DelPs is written as "true" even
// though state.DelPs is "false".
TEST(SaveSettings, WritesFieldsAndAlwaysDelPs) {
    struct Row {
        const char* name;
        bool check5;
        const char* outputDisable;
    } rows[] = {{"outputWindowChosen", true, "0"}, {"outputWindowNotChosen", false, "1"}};
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        c.registerGhostscript(kAfpl, "8.00", c.env.root() / "gs/gs8.00/bin");
        LoadSettings();
        state.PdfQuality = "screen";
        state.PdfVersion = "1.2";
        state.PdfFontRes = "300";
        state.AutoRun = "true";
        state.DelPs = "false";
        state.NotKillPDF = "false";
        SaveSettings(r.check5);
        EXPECT_EQ(c.reg("PdfQuality"), "screen") << r.name;
        EXPECT_EQ(c.reg("PdfVersion"), "1.2") << r.name;
        EXPECT_EQ(c.reg("PdfFontRes"), "300") << r.name;
        EXPECT_EQ(c.reg("AutoRun"), "true") << r.name;
        EXPECT_EQ(c.reg("NotKillPDF"), "false") << r.name;
        EXPECT_EQ(c.reg("DelPs"), "true") << r.name;
        EXPECT_EQ(c.reg("OutputDisable"), r.outputDisable) << r.name;
    }
}

// A member pointer selects which State field each row checks, so one loop covers different keys.
TEST(ReadIniText, LinesAndKeys) {
    struct Row {
        const char* name;
        const char* text;
        std::string State::*field;
        const char* expected;
    } rows[] = {
        {"mixedCaseKeyLowerCasedValue", "NotKillPDF = FALSE", &State::NotKillPDF, "false"},
        {"valueKeepsCase", "Param = -q -dX ", &State::Param, "-q -dX "},
        {"lfOnly", "pdfversion = 1.2\npdfquality = screen\n", &State::PdfQuality, "screen"},
        {"noEqualsIgnored", "pdfversion 1.2", &State::PdfVersion, "unchanged"},
        {"emptyValue", "pdfversion =", &State::PdfVersion, ""},
        {"noBlankIgnored", "pdfversion=1.2", &State::PdfVersion, "unchanged"},
        {"valueFromSecondCharAfterEquals", "autorun =TRUE", &State::AutoRun, "rue"},
    };
    for (auto& r : rows) {
        convtest::ConverterEnv c;
        // The sentinel tells an ignored line, which leaves "unchanged", apart from a line that
        // sets an empty value, which gives "". It also exposes how the value is cut: "autorun
        // =TRUE" yields "rue" because the value starts two characters after '='.
        state.*(r.field) = "unchanged";
        ReadIniText(r.text);
        EXPECT_EQ(state.*(r.field), r.expected) << r.name;
    }
}
