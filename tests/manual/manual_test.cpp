// The manuals that Setup installs: four PDFs in their languages, with a contents whose
// page numbers lead to the right pages. Read back with pdfinfo, pdftotext and pdfimages.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "temp_env.h"

namespace fs = std::filesystem;

namespace {

// headings are looked for anywhere in the whole text, after blanks have been squeezed.
struct Manual {
    const char* language;
    const char* file;
    std::vector<std::string> headings;  // a few that every reader looks for
};

const std::vector<Manual> kManuals = {
    {"German",
     "Morvaned.pdf",
     {"Inhalt", "Installation", "Das Optionsfenster", "Das Ausgabefenster", "PDF Dateien verbinden",
      "Der Mehrdokumentmodus", "Für Administratoren", "Hilfe bei Problemen"}},
    {"English",
     "Morvanee.pdf",
     {"Contents", "Installation", "The options window", "The output window", "Merging PDF files",
      "Multi-document mode", "For administrators", "Troubleshooting"}},
    {"Italian",
     "Morvanei.pdf",
     {"Indice", "Installazione", "La finestra delle opzioni", "La finestra di output", "Unire file PDF",
      "La modalità multi-documento", "Per gli amministratori", "Risoluzione dei problemi"}},
    {"Dutch",
     "Morvanenl.pdf",
     {"Inhoud", "Installatie", "Het optievenster", "Het uitvoervenster", "PDF bestanden samenvoegen",
      "De multidocumentmodus", "Voor beheerders", "Problemen oplossen"}},
};

// Lets gtest print a parameter as its file name in failure messages instead of as raw bytes.
void PrintTo(const Manual& m, std::ostream* os) {
    *os << m.file;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string run(const std::string& cmd) {
    std::string out;
    // stderr is discarded; a nonzero exit fails the test but the output is still returned.
    EXPECT_EQ(testsupport::runCommand(cmd + " 2>/dev/null", &out), 0) << cmd;
    return out;
}

// Runs of blanks and line ends as one blank, so text compares however it was laid out.
std::string squeezed(const std::string& s) {
    return std::regex_replace(s, std::regex("\\s+"), " ");
}

std::string pageText(const fs::path& pdf, int page) {
    // The same number for -f and -l restricts pdftotext to that one page.
    return squeezed(run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                        quoted(pdf) + " -"));
}

int pageCount(const fs::path& pdf) {
    std::smatch m;
    std::string info = run("pdfinfo " + quoted(pdf));
    // 0 when pdfinfo prints no Pages line, for example when the file cannot be read.
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
}

class ManualTest : public ::testing::TestWithParam<Manual> {
protected:
    // MORVANE_MANUAL_DIR is a compile-time definition giving the folder of the built manuals.
    fs::path pdf() const { return fs::path(MORVANE_MANUAL_DIR) / GetParam().file; }
};

TEST_P(ManualTest, IsABookInItsLanguage) {
    ASSERT_TRUE(fs::is_regular_file(pdf())) << pdf();
    EXPECT_GE(pageCount(pdf()), 10);
    EXPECT_NE(run("pdfinfo " + quoted(pdf())).find("Morvane 2.11"), std::string::npos) << "the title";
    const std::string text = squeezed(run("pdftotext " + quoted(pdf()) + " -"));
    for (const std::string& h : GetParam().headings) EXPECT_NE(text.find(h), std::string::npos) << h;
    // The options, output, join and settings windows.
    std::string images = run("pdfimages -list " + quoted(pdf()));
    // pdfimages -list prints two header lines and then one line per image, so at least six lines
    // means at least four images.
    EXPECT_GE(std::count(images.begin(), images.end(), '\n'), 2 + 4) << images;
}

// Every line of the contents ("4.3 The switches ... 8") names the page where that
// heading is, and the page before does not have it yet.
TEST_P(ManualTest, ContentsLeadToTheRightPages) {
    // The contents is expected on page 2; -layout keeps each entry on a single line.
    const std::string contents = run("pdftotext -layout -f 2 -l 2 " + quoted(pdf()) + " -");
    // For "  4.3  The switches      8", m[1] is "4.3", m[2] is "The switches" and m[3] is "8"; the
    // stored heading is "4.3 The switches".
    std::regex entry(R"(^\s*(\d+(?:\.\d+)?)\s+(.*\S)\s+(\d+)\s*$)");
    struct Entry {
        std::string heading;
        int page;
    };
    std::vector<Entry> entries;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, entry))
            entries.push_back({m[1].str() + " " + squeezed(m[2]), std::stoi(m[3])});
    }
    // At least 30 entries, so a pattern that matches nothing cannot pass the loop below unnoticed.
    ASSERT_GE(entries.size(), 30u) << contents;
    const int pages = pageCount(pdf());
    // The first entry's page marks where the chapters begin; pages before it, such as the contents
    // itself, list every heading and must not be used for the "before" check.
    const int firstChapter = entries.front().page;
    for (const Entry& e : entries) {
        ASSERT_GE(e.page, firstChapter) << e.heading;
        ASSERT_LE(e.page, pages) << e.heading;
        EXPECT_NE(pageText(pdf(), e.page).find(e.heading), std::string::npos)
            << e.heading << " on " << e.page;
        if (e.page - 1 >= firstChapter) {
            EXPECT_EQ(pageText(pdf(), e.page - 1).find(e.heading), std::string::npos)
                << e.heading << " before " << e.page;
        }
    }
}

// Each instance is named after its language.
INSTANTIATE_TEST_SUITE_P(Languages, ManualTest, ::testing::ValuesIn(kManuals),
                         [](const auto& info) { return std::string(info.param.language); });

TEST(EnglishManual, NamesTheAdministratorsTool) {
    const fs::path pdf = fs::path(MORVANE_MANUAL_DIR) / "Morvanee.pdf";
    const std::string text = squeezed(run("pdftotext " + quoted(pdf) + " -"));
    for (const char* s : {"morvane-reg", "TerminalServer", "DebugSetup", "~/.local/state/morvane/",
                          "morvane-reg add \"HKLM\\software\\quarn\\morvane\" /v TerminalServer /d 1"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
}

// A source that names a picture it does not have, or whose preformatted line runs off
// the page, is a mistake the renderer reports instead of printing around it.
TEST(Renderer, RefusesABrokenSource) {
    testsupport::TempEnv env;
    struct Case {
        const char* name;
        std::string body;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"missing picture", "<h1>A</h1><p><img src=\"images/none.png\"></p>", "images/none.png"},
        {"overlong line", "<h1>A</h1><pre>" + std::string(200, 'x') + "</pre>", "wider than the page"},
        {"no contents marker", "<h1>A</h1>", "contents"},
    };
    for (const Case& c : cases) {
        const fs::path src = env.root() / "manual.xx.html";
        const fs::path pdf = env.root() / "out.pdf";
        // The third case leaves out the contents marker, so its failure must mention "contents".
        std::string marker = std::string(c.name) == "no contents marker" ? "" : "<!-- contents -->";
        testsupport::writeFile(
            src, "<html><head><title>T</title></head><body>" + marker + c.body + "</body></html>");
        std::string out;
        // The offscreen Qt platform lets the renderer run without a display; stderr goes into out
        // along with stdout.
        int code = testsupport::runCommand("QT_QPA_PLATFORM=offscreen " + quoted(MORVANE_MANUAL_TOOL) + " " +
                                               quoted(src) + " " + quoted(pdf) + " 2>&1",
                                           &out);
        EXPECT_NE(code, 0) << c.name;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.name << ": " << out;
        // A refused source must leave no PDF behind.
        EXPECT_FALSE(fs::exists(pdf)) << c.name;
    }
}

}  // namespace
