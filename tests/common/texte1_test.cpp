/*
 * Tests Texte1's process-wide message table and language state: how the table is filled, how msg
 * looks up the current language, and how the start-up language is chosen from the stored choice,
 * the desktop locale and a program default. It also checks structural rules every translation must
 * keep. Language columns follow kLanguageNames: 1 German, 2 English, 3 Italian, 4 Dutch, with
 * column 0 unused. The helpers read one cell, reduce a text to its pattern of line breaks, and
 * count a character.
 */
#include "common/texte1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "common/registery1.h"
#include "common/windows_language1.h"
#include "temp_env.h"

namespace {

// The HKCU key under which the language choice is stored and read back.
const char* const kSuiteKey = "software\\quarn\\morvane";
// Index 0 is empty so the array can be indexed directly by language number in failure messages.
const char* const kLanguageNames[] = {"", "German", "English", "Italian", "Dutch"};

// The table and the language are process-wide; every test starts from the state a
// program has before its start-up rule runs.
class Texte1Test : public ::testing::Test {
protected:
    void SetUp() override {
        Texte1::MessageTable = {};
        Texte1::language = 0;
        Texte1::manualLetter.clear();
    }
    testsupport::TempEnv env_;
};

const std::string& cell(int n, int lang) {
    return Texte1::MessageTable[n][lang];
}

// The line breaks of a text in order, as "r" (CR alone) and "n" (CR LF).
std::string breaks(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r') continue;
        // A CR LF pair counts as one break and is skipped as a unit. A lone LF is not counted at
        // all, which the structure test checks separately. Example: "a\r\nb\rc" gives "nr".
        if (i + 1 < s.size() && s[i + 1] == '\n') {
            out += 'n';
            ++i;
        } else {
            out += 'r';
        }
    }
    return out;
}

int countOf(const std::string& s, char c) {
    return int(std::count(s.begin(), s.end(), c));
}

}  // namespace

TEST_F(Texte1Test, EveryMessageIsFilledAndTheMarginsStayEmpty) {
    Texte1::language = 2;
    Texte1::FillMessageTable();
    for (int n = 0; n < Texte1::kRows; ++n)
        for (int lang = 0; lang < Texte1::kLanguages; ++lang) {
            // Row 0, the row after the last message and language column 0 stay empty, and every
            // other cell must hold text.
            const bool margin = n == 0 || n == Texte1::kLastMessage + 1 || lang == 0;
            EXPECT_EQ(cell(n, lang).empty(), margin) << "message " << n << " " << kLanguageNames[lang];
        }
}

TEST_F(Texte1Test, LookupFollowsTheLanguageWithoutFallback) {
    Texte1::language = 2;
    Texte1::FillMessageTable();
    EXPECT_EQ(Texte1::msg(8), "Doubleclick a .ps or a .prn file, to make a PDF File!");
    // Language 0, rows outside 1 to kLastMessage (negatives included) and language 7 all return ""
    // instead of falling back to another language.
    Texte1::language = 0;
    EXPECT_EQ(Texte1::msg(8), "");
    Texte1::language = 1;
    for (int n : {-1, 0, Texte1::kLastMessage + 1, Texte1::kRows}) EXPECT_EQ(Texte1::msg(n), "") << n;
    Texte1::language = 7;
    EXPECT_EQ(Texte1::msg(5), "");
}

TEST_F(Texte1Test, ChoosesTheStartupLanguage) {
    // The cases pin down this order. A stored value starting with 1 to 4 wins and is kept as
    // stored, so "2x" stays "2x". A missing, empty or "NICHT GEFUNDEN" value defers to the locale,
    // and the detected number is stored. Any other stored value keeps the program default and
    // leaves the store unchanged, even when that default is 0. When the locale decides, the
    // default plays no part: Austria with default 2 still gives German.
    struct Case {
        const char* name;
        std::optional<std::string> storedLanguage;  // nullopt: nothing stored
        std::optional<std::string> storedLocale;    // nullopt: the platform derives it from LANG
        std::string lang;                           // LANG for the platform's locale
        int programDefault;
        int expected;
        std::string storedAfter;  // "language" as read back afterwards
    } cases[] = {
        {"German, Germany", std::nullopt, "00000407", "C.UTF-8", 1, 1, "1"},
        {"German, Switzerland", std::nullopt, "00000807", "C.UTF-8", 1, 1, "1"},
        {"German, Austria", std::nullopt, "00000C07", "C.UTF-8", 2, 1, "1"},
        {"Dutch, Netherlands", std::nullopt, "00000413", "C.UTF-8", 1, 4, "4"},
        {"Dutch, Belgium", std::nullopt, "00000813", "C.UTF-8", 1, 4, "4"},
        {"Italian", std::nullopt, "00000410", "C.UTF-8", 1, 3, "3"},
        {"French gives English", std::nullopt, "0000040C", "C.UTF-8", 1, 2, "2"},
        {"US English", std::nullopt, "00000409", "C.UTF-8", 1, 2, "2"},
        {"locale of one character", std::nullopt, "7", "C.UTF-8", 1, 2, "2"},
        {"empty locale", std::nullopt, "", "C.UTF-8", 1, 2, "2"},
        {"locale from LANG, Austria", std::nullopt, std::nullopt, "de_AT.UTF-8", 2, 1, "1"},
        {"locale from LANG, Belgium", std::nullopt, std::nullopt, "nl_BE.UTF-8", 2, 4, "4"},
        {"locale from LANG, Italy", std::nullopt, std::nullopt, "it_IT.UTF-8", 2, 3, "3"},
        {"locale from LANG, C", std::nullopt, std::nullopt, "C", 1, 2, "2"},
        {"empty stored value asks the locale", "", "00000410", "C.UTF-8", 1, 3, "3"},
        {"stored 2", "2", "00000407", "C.UTF-8", 1, 2, "2"},
        {"stored 2x", "2x", "00000407", "C.UTF-8", 1, 2, "2x"},
        {"stored 3x", "3x", "00000407", "C.UTF-8", 1, 3, "3x"},
        {"stored 5 keeps the converter's German", "5", "00000413", "C.UTF-8", 1, 1, "5"},
        {"stored x keeps Setup's English", "x", "00000413", "C.UTF-8", 2, 2, "x"},
        {"stored 5 leaves the assistant unset", "5", "00000413", "C.UTF-8", 0, 0, "5"},
        {"stored NICHT GEFUNDEN counts as not set", "NICHT GEFUNDEN", "00000413", "C.UTF-8", 1, 4, "4"},
    };
    for (const auto& c : cases) {
        // A fresh TempEnv per case keeps one case's stored language and locale out of the next.
        testsupport::TempEnv env;
        env.set("LANG", c.lang);
        if (c.storedLanguage) Registery1::WriteRegString("HKCU", kSuiteKey, "language", *c.storedLanguage);
        if (c.storedLocale)
            Registery1::WriteRegString("HKCU", "Control Panel\\International", "locale", *c.storedLocale);
        // language is reset so that each result comes from ChooseStartupLanguage alone.
        Texte1::language = 0;
        EXPECT_EQ(Texte1::ChooseStartupLanguage(c.programDefault), c.expected) << c.name;
        EXPECT_EQ(Texte1::language, c.expected) << c.name;
        EXPECT_EQ(Registery1::ReadRegString("HKCU", kSuiteKey, "language"), c.storedAfter) << c.name;
        // A non-zero choice must leave msg(8) non-empty, so choosing also fills the table.
        if (c.expected != 0) {
            EXPECT_FALSE(Texte1::msg(8).empty()) << c.name << ": table filled";
        }
    }
}

TEST_F(Texte1Test, FirstStartStoresTheDetectedLanguageAndTheSecondReadsItBack) {
    env_.set("LANG", "nl_NL.UTF-8");
    EXPECT_EQ(Texte1::ChooseStartupLanguage(1), 4);
    // Reading back under "Language" with a capital L gives the stored value, because value names
    // match without regard to case.
    EXPECT_EQ(Registery1::ReadRegString("HKCU", kSuiteKey, "Language"), "4");
    // The desktop language changes; the stored choice wins from now on.
    env_.set("LANG", "it_IT.UTF-8");
    // The locale now detects Italian, yet the stored 4 wins.
    EXPECT_EQ(WindowsLanguage1::DetectWindowsLanguage(), 3);
    EXPECT_EQ(Texte1::ChooseStartupLanguage(1), 4);
}

TEST_F(Texte1Test, LanguageWrittenUnderSetupsSpellingIsTheSameValue) {
    // ChangeLanguage writes under the spelling it is given, and the start-up rule reads the same
    // value back under its own lower-case name.
    Texte1::ChangeLanguage(3, "Language");
    EXPECT_EQ(Texte1::ChooseStartupLanguage(1), 3);
    EXPECT_EQ(Registery1::ReadRegString("HKCU", kSuiteKey, "language"), "3");
}

TEST_F(Texte1Test, Message9EndsWithMessage8OfTheLanguageAtFillTime) {
    Texte1::language = 1;
    Texte1::FillMessageTable();
    // Every column of message 9 holds two CRs followed by message 8 in the language that was
    // current at fill time.
    const std::string german = "\r\r" + cell(8, 1);
    for (int lang = 1; lang <= 4; ++lang) EXPECT_EQ(cell(9, lang), german) << kLanguageNames[lang];

    // Switching without refilling keeps the old text; refilling follows the switch.
    Texte1::language = 2;
    // Setting language alone does not refill the table, so the English column still ends in
    // German.
    EXPECT_EQ(Texte1::msg(9), german);
    Texte1::FillMessageTable();
    EXPECT_EQ(Texte1::msg(9), "\r\rDoubleclick a .ps or a .prn file, to make a PDF File!");

    // ChangeLanguage refills the table, as the Dutch ending now shows.
    Texte1::ChangeLanguage(4, "Language");
    EXPECT_EQ(Texte1::msg(9), "\r\r" + cell(8, 4));

    // Filled before the language is known, as the assistant does.
    Texte1::language = 0;
    // With language 0 at fill time, message 8 contributes nothing and only the two CRs remain.
    Texte1::FillMessageTable();
    EXPECT_EQ(cell(9, 2), "\r\r");
}

// Blanks at either end join a message to a name or number; every language must keep
// them where the English has them, and add none elsewhere.
TEST_F(Texte1Test, BlanksAtEitherEndAreTheSameInAllLanguages) {
    // The fixture leaves language at 0 here. The edge checks depend only on every cell being
    // non-empty, which holds for any language.
    Texte1::FillMessageTable();
    for (int n = 1; n <= Texte1::kLastMessage; ++n) {
        const std::string& en = cell(n, 2);
        for (int lang = 1; lang <= 4; ++lang) {
            const std::string& s = cell(n, lang);
            EXPECT_EQ(s.front() == ' ', en.front() == ' ') << "message " << n << " " << kLanguageNames[lang];
            EXPECT_EQ(s.back() == ' ', en.back() == ' ') << "message " << n << " " << kLanguageNames[lang];
        }
    }
    // The known list fixes the English edges for a sample of messages, so the comparison above
    // cannot pass by every language losing the same blank.
    struct Case {
        int n;
        bool leading, trailing;
    } known[] = {{1, false, true},  {2, true, false},  {40, false, true}, {55, false, true},
                 {56, false, true}, {57, false, true}, {58, true, false}, {64, true, false},
                 {73, true, false}, {76, false, true}, {77, true, false}};
    for (const auto& k : known) {
        EXPECT_EQ(cell(k.n, 2).front() == ' ', k.leading) << k.n;
        EXPECT_EQ(cell(k.n, 2).back() == ' ', k.trailing) << k.n;
    }
}

TEST_F(Texte1Test, LineBreaksAndAccessKeysHaveTheSameStructureInAllLanguages) {
    Texte1::language = 2;
    Texte1::FillMessageTable();
    struct Expected {
        int n;
        const char* breaks;  // English
    } composite[] = {{6, "rr"},  {7, "nn"},  {9, "rr"},  {65, "rr"},
                     {68, "nn"}, {76, "nn"}, {77, "nn"}, {79, "nnnnnn"}};
    // In the breaks code, message 79 has six CR LF breaks and messages 6, 9 and 65 have two lone
    // CRs.
    for (const auto& c : composite) EXPECT_EQ(breaks(cell(c.n, 2)), c.breaks) << c.n;

    for (int n = 1; n <= Texte1::kLastMessage; ++n)
        for (int lang = 1; lang <= 4; ++lang) {
            // The only allowed difference is message 7 in Italian and Dutch, which must have no
            // line breaks where the English has two.
            const bool firstSentenceOnly = n == 7 && (lang == 3 || lang == 4);
            EXPECT_EQ(breaks(cell(n, lang)), firstSentenceOnly ? "" : breaks(cell(n, 2)))
                << "message " << n << " " << kLanguageNames[lang];
            // Every LF must be the second half of a CR LF pair.
            EXPECT_EQ(countOf(cell(n, lang), '\n'), countOf(breaks(cell(n, lang)), 'n'))
                << "message " << n << ": a lone LF";
            // Each translation keeps the English count of & access-key markers.
            EXPECT_EQ(countOf(cell(n, lang), '&'), countOf(cell(n, 2), '&'))
                << "message " << n << " " << kLanguageNames[lang];
        }

    // One access key per caption, never on a blank or at the end.
    std::set<int> captions;
    for (int n = 1; n <= Texte1::kLastMessage; ++n)
        if (countOf(cell(n, 2), '&')) captions.insert(n);
    // Exactly these twelve messages carry an access key in English.
    EXPECT_EQ(captions, (std::set<int>{22, 26, 28, 30, 48, 50, 62, 107, 124, 125, 126, 127}));
    for (int n : captions)
        for (int lang = 1; lang <= 4; ++lang) {
            const std::string& s = cell(n, lang);
            const size_t amp = s.find('&');
            // ASSERT rather than EXPECT, because the next line reads s[amp + 1] and must not run
            // when & is the last character.
            ASSERT_LT(amp + 1, s.size()) << n;
            EXPECT_NE(s[amp + 1], ' ') << "message " << n << " " << kLanguageNames[lang];
        }
}

TEST_F(Texte1Test, LanguageIndependentMessages) {
    Texte1::FillMessageTable();
    // These ten rows must equal the English text in every column, so a change to one column has to
    // be made in all four.
    for (int n : {5, 34, 36, 38, 42, 44, 46, 52, 95, 97})
        for (int lang = 1; lang <= 4; ++lang) EXPECT_EQ(cell(n, lang), cell(n, 2)) << n;
    EXPECT_EQ(cell(5, 1), "Morvane 2.11");
    // Message 3 is not shared by all languages: German and Dutch both use the German name.
    EXPECT_EQ(cell(3, 4), "Morvane Assistent") << "the Dutch assistant keeps the German name";
    EXPECT_EQ(cell(3, 1), "Morvane Assistent");
}

TEST_F(Texte1Test, AddressesAreCompleteAndConsistent) {
    Texte1::FillMessageTable();
    const std::string site = cell(97, 2);
    EXPECT_EQ(site.rfind("https://", 0), 0u);
    EXPECT_EQ(site.find_first_of(" \r\n\t"), std::string::npos);
    EXPECT_EQ(site.back(), '/');
    for (int lang = 1; lang <= 4; ++lang) {
        // Message 91 must begin with the site followed by a blank and an opening parenthesis, and
        // message 15 must contain kGhostscriptDownloadHost, in every language.
        EXPECT_EQ(cell(91, lang).rfind(site + " (", 0), 0u) << kLanguageNames[lang];
        EXPECT_NE(cell(15, lang).find(Texte1::kGhostscriptDownloadHost), std::string::npos)
            << kLanguageNames[lang];
    }
    EXPECT_EQ(cell(95, 2).rfind(site, 0), 0u);
    EXPECT_GT(cell(95, 2).size(), site.size());
    // The German text asks the user to fetch it without naming an address.
    EXPECT_EQ(cell(6, 1).find("http"), std::string::npos);
    // The English, Italian and Dutch texts of message 6 must end with kGhostscriptSite.
    for (int lang = 2; lang <= 4; ++lang) {
        const std::string& m6 = cell(6, lang);
        EXPECT_EQ(m6.substr(m6.size() - std::string(Texte1::kGhostscriptSite).size()),
                  Texte1::kGhostscriptSite);
    }
}

TEST_F(Texte1Test, TextsThatNameAFileShowItsRealPath) {
    Texte1::language = 2;
    Texte1::FillMessageTable();
    // The log path is built from the TempEnv state folder, so message 78 must carry the actual
    // path in every language.
    const std::string log = (env_.stateDir() / "morvane" / "Morvanea.log").string();
    EXPECT_EQ(Texte1::msg(78), "The Morvane activity log is under " + log + ".");
    for (int lang = 1; lang <= 4; ++lang) EXPECT_NE(cell(78, lang).find(log), std::string::npos);

    // Message79 inserts dir plus /Morvane.ps into the register step, dropping a trailing slash so
    // no double slash appears. Both "/" and "" give /Morvane.ps, and blanks are kept as they are.
    struct Case {
        const char* name;
        std::string dir, step;
    } cases[] = {
        {"folder", "/home/u/spool", "- Path /home/u/spool/Morvane.ps register!"},
        {"trailing slash", "/home/u/spool/", "- Path /home/u/spool/Morvane.ps register!"},
        {"root", "/", "- Path /Morvane.ps register!"},
        {"no folder, as in the table", "", "- Path /Morvane.ps register!"},
        {"blank in the name", "/srv/my jobs", "- Path /srv/my jobs/Morvane.ps register!"},
    };
    for (const auto& c : cases) {
        const std::string m = Texte1::Message79(c.dir);
        EXPECT_NE(m.find("\r\n" + c.step + "\r\n- Delete old connection."), std::string::npos) << c.name;
    }
    // An empty folder gives exactly the table text of message 79, so the table holds the no-folder
    // form.
    EXPECT_EQ(Texte1::Message79(""), Texte1::msg(79));
    for (int lang = 1; lang <= 4; ++lang) {
        Texte1::language = lang;
        EXPECT_NE(Texte1::Message79("/a/b").find("/a/b/Morvane.ps"), std::string::npos)
            << kLanguageNames[lang];
        EXPECT_EQ(Texte1::Message79(""), cell(79, lang)) << kLanguageNames[lang];
    }
    Texte1::language = 0;
    // Language 0 has no text to insert a path into, so the result is "".
    EXPECT_EQ(Texte1::Message79("/a"), "");
}

TEST_F(Texte1Test, ManualLetter) {
    // German maps to d, English to e, Italian to i and Dutch to nl, while 0, 5 and -1 all fall
    // back to e.
    struct Case {
        int lang;
        const char* letter;
    } cases[] = {{1, "d"}, {2, "e"}, {3, "i"}, {4, "nl"}, {0, "e"}, {5, "e"}, {-1, "e"}};
    for (const auto& c : cases) {
        Texte1::language = c.lang;
        Texte1::SetManualLetter();
        EXPECT_EQ(Texte1::manualLetter, c.letter) << c.lang;
    }
}
