// Choosing the back-end and what each back-end is given.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "common/registery1.h"
#include "mvmailer/automation.h"
#include "mvmailer/form1.h"
#include "mvmailer/outbox.h"
#include "mvmailer/send_mail1.h"
#include "platform/mail_facts.h"
#include "platform/process.h"
#include "recording_host.h"
#include "temp_env.h"
#include "ui/msgbox.h"

namespace fs = std::filesystem;
using namespace SendMail1;
using mvmailer::MapiFileDesc;
using mvmailer::MapiRecipDesc;
using Strings = std::vector<std::string>;

namespace {

// A test world without any mail program: the platform finds no Thunderbird.
struct MailEnv {
    testsupport::TempEnv env;
    MailEnv() { env.set("PATH", env.tmpDir().string()); }
};

}  // namespace

// The table pins down how backendFor matches the stored name. "Lotus Notes" and "Mozilla" are
// taken in any case. "Outlook Express", "Outlook" and "Microsoft Outlook" count only as written.
// Anything else falls to SimpleMapi: a longer name such as "Mozilla Thunderbird", a leading blank,
// or an empty name. So the match is on the whole string, never on a prefix.
TEST(BackendFor, ChoosesByTheDefaultMailProgram) {
    struct Row {
        const char* name;
        Backend backend;
    } rows[] = {
        {"Lotus Notes", Backend::LotusNotes},
        {"LOTUS NOTES", Backend::LotusNotes},
        {"lotus notes", Backend::LotusNotes},
        {"Mozilla", Backend::Mozilla},
        {"MOZILLA", Backend::Mozilla},
        {"Outlook Express", Backend::OutlookExpress},
        {"outlook express", Backend::SimpleMapi},
        {"Outlook", Backend::Outlook},
        {"Microsoft Outlook", Backend::Outlook},
        {"microsoft outlook", Backend::SimpleMapi},
        {"Mozilla Thunderbird", Backend::SimpleMapi},
        {" Mozilla", Backend::SimpleMapi},
        {"", Backend::SimpleMapi},
        {"nicht gefunden", Backend::SimpleMapi},
    };
    // The name is printed between quotes so that a failing row with a blank or an empty name can
    // still be told apart in the output.
    for (auto& r : rows) EXPECT_EQ(backendFor(r.name), r.backend) << '"' << r.name << '"';
}

// For each row the test writes up to three registry values and sets the exit code the host reports
// for started programs. It then calls ComposeMail and compares the programs started and the boxes
// shown against the row.
TEST(ComposeMail, HandsTheMailToTheChosenBackEnd) {
    const std::string outlook = "/usr/bin/env";  // any file that exists stands for Outlook's program
    struct Row {
        const char* name;
        std::optional<std::string> defaultMailClient;  // nullopt: not stored
        // Exit code the recording host gives back for any program it is asked to start, xdg-email
        // included.
        int xdgEmailExit;
        // Command line stored under kMozillaCommandKey; nullopt leaves the key unwritten.
        std::optional<std::string> mozillaCommand;
        // Command line stored for the msgfile open verb, from which the Outlook back-end takes its
        // program.
        std::optional<std::string> outlookCommand;
        Strings started;  // program and whether waited for
        // Prompts of the message boxes shown, in order; an empty list means the hand-over raised
        // no box.
        Strings boxes;
    } rows[] = {
        {"notSet", std::nullopt, 0, {}, {}, {"xdg-email wait"}, {}},
        {"empty", "", 0, {}, {}, {"xdg-email wait"}, {}},
        {"unknownFails", "Eudora", 3, {}, {}, {"xdg-email wait"}, {kNoMailProgram}},
        {"outlookExpressFailsQuietly", "Outlook Express", 3, {}, {}, {"xdg-email wait"}, {}},
        {"outlookExpressOtherCaseFails", "outlook express", 4, {}, {}, {"xdg-email wait"}, {kNoMailProgram}},
        {"outlookStartedFirst",
         "Microsoft Outlook",
         0,
         {},
         "\"" + outlook + "\" /c ipm.note",
         {outlook + " nowait", "xdg-email wait"},
         {}},
        {"outlookBlankForm",
         "Outlook",
         4,
         {},
         outlook + " /c ipm.note",
         {outlook + " nowait", "xdg-email wait"},
         {}},
        {"outlookNotOnDisk", "Outlook", 0, {}, "\"C:\\Programme\\Outlook.exe\" /c", {"xdg-email wait"}, {}},
        {"lotusNotes", "LOTUS NOTES", 0, {}, {}, {}, {kNoLotusNotes}},
        {"mozilla", "Mozilla", 0, "\"/opt/tb/thunderbird\" -mail", {}, {"/opt/tb/thunderbird nowait"}, {}},
        {"mozillaWithoutCommand", "mozilla", 0, {}, {}, {}, {kNoMailProgram}},
    };
    // The rows show several rules. A failing xdg-email gives kNoMailProgram, except in the
    // exact-case "Outlook Express" row. When the stored program exists on disk, it is started
    // without waiting before xdg-email is waited for, and a later xdg-email failure then raises no
    // box. A missing program file skips that start. Lotus Notes and a Mozilla entry without a
    // command start nothing.
    for (auto& r : rows) {
        MailEnv world;
        struct Stored {
            const char* hive;
            const char* key;
            // A reference to the row's optional: rows with nullopt are skipped below, so that
            // value is never written.
            const std::optional<std::string>& value;
        } stored[] = {{"HKLM", platform::kMailClientsKey, r.defaultMailClient},
                      {"HKLM", platform::kMozillaCommandKey, r.mozillaCommand},
                      {"HKCR", "msgfile\\shell\\open\\command", r.outlookCommand}};
        for (auto& s : stored) {
            if (s.value) {
                // ASSERT leaves the whole test on a failed write, so later rows never run without
                // their registry setup.
                ASSERT_TRUE(Registery1::WriteRegString(s.hive, s.key, "", *s.value)) << r.name;
            }
        }
        // Created after the registry writes; ComposeMail's starts and boxes are read back from
        // this host below.
        mailtest::RecordingHost host;
        host.exitCode = r.xdgEmailExit;
        // Only a recipient and a subject are given; the return value is not checked here, only the
        // side effects.
        ComposeMail("Morvane: a.pdf", "to@x.de", "", "", "", "");
        Strings started, boxes;
        // Each start is flattened to "program wait" or "program nowait" to match the table's
        // started column.
        for (auto& s : host.started) started.push_back(s.argv[0] + (s.wait ? " wait" : " nowait"));
        for (auto& b : host.boxes) {
            boxes.push_back(b.prompt);
            // Every box in this test, whatever its prompt, is an exclamation box titled Error.
            EXPECT_EQ(b.title, "Error") << r.name;
            EXPECT_EQ(b.buttons, ui::vbExclamation) << r.name;
        }
        EXPECT_EQ(started, r.started) << r.name;
        EXPECT_EQ(boxes, r.boxes) << r.name;
    }
}

// mapiMail splits each list at ';' and trims the blanks around items. A trailing ';' adds nothing,
// but an empty item between two separators stays as a record with an empty name. Records keep the
// order To, Cc, Bcc, with class 1, 2 and 3 as the table sets them. Cc and Bcc are dropped when
// there is no To.
TEST(MapiMail, RecipientsInOrderAndOnlyWithATo) {
    // Builds an expected record with only class and name set; the loop below checks that the other
    // fields stay zero or empty.
    auto rcpt = [](std::uint32_t cls, const char* name) {
        MapiRecipDesc r;
        r.recipClass = cls;
        r.name = name;
        return r;
    };
    struct Row {
        const char* name;
        std::string to, cc, bcc;
        std::vector<MapiRecipDesc> recipients;
    } rows[] = {
        {"none", "", "", "", {}},
        {"toCcBccInThatOrder",
         "a@x.de; b@x.de;",
         "c@x.de",
         "d@x.de;e@x.de",
         {rcpt(1, "a@x.de"), rcpt(1, "b@x.de"), rcpt(2, "c@x.de"), rcpt(3, "d@x.de"), rcpt(3, "e@x.de")}},
        {"ccAndBccDroppedWithoutTo", "", "c@x.de", "d@x.de", {}},
        {"onlyTo", "a@x.de", "", "", {rcpt(1, "a@x.de")}},
        {"emptyItemStays", "a@x.de;;b@x.de", "", "", {rcpt(1, "a@x.de"), rcpt(1, ""), rcpt(1, "b@x.de")}},
    };
    for (auto& r : rows) {
        MapiMail mail = mapiMail("S", r.to, r.cc, r.bcc, "", "B");
        EXPECT_EQ(mail.recipients, r.recipients) << r.name;
        // recipCount must equal the vector's size, so the count in the message and the list handed
        // over agree.
        EXPECT_EQ(mail.message.recipCount, r.recipients.size()) << r.name;
        for (auto& rec : mail.recipients) {
            EXPECT_EQ(rec.reserved, 0u);
            EXPECT_EQ(rec.address, "");
            EXPECT_EQ(rec.entryIdSize, 0u);
        }
    }
}

// Files are split at ';' and trimmed like recipients. "/a/x.pdf; /b/my y.pdf" gives "/b/my y.pdf":
// the leading blank goes, the inner one stays. Each record gets position -1 and flags 0, and the
// message carries the file count, subject and body unchanged.
TEST(MapiMail, OneFileRecordPerItemAndTheMessage) {
    auto file = [](const char* path) {
        MapiFileDesc f;
        f.pathName = path;
        return f;
    };
    struct Row {
        const char* name;
        std::string files;
        std::vector<MapiFileDesc> records;
    } rows[] = {
        {"none", "", {}},
        {"converterCall", "/home/u/Desktop/Brief.pdf", {file("/home/u/Desktop/Brief.pdf")}},
        {"twoFiles", "/a/x.pdf; /b/my y.pdf", {file("/a/x.pdf"), file("/b/my y.pdf")}},
    };
    for (auto& r : rows) {
        MapiMail mail = mapiMail("Morvane: Brief.pdf", "", "", "", r.files, "Body");
        EXPECT_EQ(mail.files, r.records) << r.name;
        for (auto& f : mail.files) {
            EXPECT_EQ(f.position, -1) << r.name;
            EXPECT_EQ(f.flags, 0u) << r.name;
        }
        EXPECT_EQ(mail.message.fileCount, r.records.size()) << r.name;
        EXPECT_EQ(mail.message.subject, "Morvane: Brief.pdf");
        EXPECT_EQ(mail.message.noteText, "Body");
        EXPECT_EQ(mail.message.flags, 0u);
        // The three strings are concatenated so one expectation shows that all of them are empty.
        EXPECT_EQ(mail.message.messageType + mail.message.dateReceived + mail.message.conversationId, "");
    }
}

// Every value becomes an argv element of its own, after --utf8, in the order subject, body, to,
// cc, bcc, attach. Here the empty items from ";;" are skipped, unlike the empty recipient record
// mapiMail keeps. Values beginning with '-' or holding "$(...)" pass unchanged.
TEST(XdgEmail, EveryTextIsAnArgumentOfItsOwn) {
    MapiMail mail = mapiMail("Morvane: a b.pdf", "a@x.de;;b@x.de", "c@x.de", "-d@x.de", "/t/a b.pdf;;$(x)",
                             "Hallo \"Welt\"");
    EXPECT_EQ(mvmailer::xdgEmailArguments(mail.message, mail.recipients, mail.files),
              (Strings{"--utf8", "--subject", "Morvane: a b.pdf", "--body", "Hallo \"Welt\"", "--to",
                       "a@x.de", "--to", "b@x.de", "--cc", "c@x.de", "--bcc", "-d@x.de", "--attach",
                       "/t/a b.pdf", "--attach", "$(x)"}));
    MapiMail bare = mapiMail("", "", "", "", "", "");
    // An empty subject and body give no --subject or --body at all, leaving only --utf8.
    EXPECT_EQ(mvmailer::xdgEmailArguments(bare.message, bare.recipients, bare.files), Strings{"--utf8"});
}

// The mapping is: not started gives 2; exit 0 gives 0; exit 2 gives 11; exit 5 gives 12; every
// other exit code in the table, 143 included, gives 2.
TEST(XdgEmail, OutcomeAsSimpleMapiResult) {
    struct Row {
        const char* name;
        bool started;
        int exitCode;
        long result;
    } rows[] = {
        {"notInstalled", false, -1, 2},  {"handedOver", true, 0, 0},    {"syntax", true, 1, 2},
        {"fileMissing", true, 2, 11},    {"noMailProgram", true, 3, 2}, {"mailProgramFailed", true, 4, 2},
        {"fileUnreadable", true, 5, 12}, {"killed", true, 143, 2},
    };
    for (auto& r : rows) {
        // Only started and exitCode are set, since simpleMapiResult is expected to read nothing
        // else.
        mvmailer::Launch l;
        l.started = r.started;
        l.exitCode = r.exitCode;
        EXPECT_EQ(mvmailer::simpleMapiResult(l), r.result) << r.name;
    }
}

TEST(Mozilla, ArgumentsAsTheCommandLineHasThem) {
    const std::string windowsPath = "C:\\Dokumente und Einstellungen\\user\\Desktop\\Brief.pdf";
    struct Row {
        const char* name;
        std::string subject, files, to, body;
        std::string text;
        Strings argv;
    } rows[] = {
        {"converterCall",
         "Morvane: Brief.pdf",
         windowsPath,
         "",
         "",
         " -compose subject=\"Morvane: Brief.pdf\",attachment=\"file://" + windowsPath + "\"",
         {"-compose", "subject=Morvane: Brief.pdf,attachment=file://" + windowsPath}},
        {"subjectWithoutBlanksAlone",
         "Morvane:Brief.pdf",
         "",
         "",
         "",
         " -compose subject=Morvane:Brief.pdf",
         {"-compose", "subject=Morvane:Brief.pdf"}},
        {"nothing", "", "", "", "", " -compose", {"-compose"}},
        {"allFourInOrder",
         "S",
         "/t/a.pdf",
         "to@x.de",
         "Hallo Welt",
         " -compose subject=S,attachment=file:///t/a.pdf,to=to@x.de,body=\"Hallo Welt\"",
         {"-compose", "subject=S,attachment=file:///t/a.pdf,to=to@x.de,body=Hallo Welt"}},
        {"twoFilesInOneField",
         "S",
         "/t/a.pdf;/t/b.pdf",
         "",
         "",
         " -compose subject=S,attachment=file:///t/a.pdf;/t/b.pdf",
         {"-compose", "subject=S,attachment=file:///t/a.pdf;/t/b.pdf"}},
        {"quotedFileLosesItsQuotes",
         "S",
         "\"/t/my a.pdf\"",
         "",
         "",
         " -compose subject=S,attachment=\"file:///t/my a.pdf\"",
         {"-compose", "subject=S,attachment=file:///t/my a.pdf"}},
        {"toListAsAWhole",
         "S",
         "",
         "a@x.de; b@x.de",
         "",
         " -compose subject=S,to=\"a@x.de; b@x.de\"",
         {"-compose", "subject=S,to=a@x.de; b@x.de"}},
        {"commasPassUnchanged", "a,b", "", "", "", " -compose subject=a,b", {"-compose", "subject=a,b"}},
    };
    for (auto& r : rows) {
        EXPECT_EQ(MozillaArguments(r.subject, r.files, r.to, r.body), r.text) << r.name;
        EXPECT_EQ(mozillaArgv(r.subject, r.files, r.to, r.body), r.argv) << r.name;
        // What a Windows program reads from the text is exactly the list we start with.
        EXPECT_EQ(platform::splitArguments(r.text), r.argv) << r.name;
    }
}

// The text form places a quote from the subject inside its own quotes unchanged, so the quoted run
// ends early and the text reads as more than two arguments. The argv form keeps the whole subject
// in the one compose element.
TEST(Mozilla, QuotesInAValueStayInsideTheComposeArgument) {
    std::string subject = "Morvane: x\" -P evil \"y.pdf";
    std::string text = MozillaArguments(subject, "", "", "");
    EXPECT_EQ(text, " -compose subject=\"Morvane: x\" -P evil \"y.pdf\"");
    EXPECT_GT(platform::splitArguments(text).size(), 2u) << "read the Windows way, the text would split";
    EXPECT_EQ(mozillaArgv(subject, "", "", ""), (Strings{"-compose", "subject=" + subject}));
}

// The expected results are: a leading quote gives everything up to the closing quote; an unquoted
// command gives everything before the first blank; a command with no blank is returned whole. An
// unclosed quote gives the rest after it, and an empty command gives an empty program.
TEST(ProgramFromCommand, TakesTheProgramTheWindowsWay) {
    struct Row {
        const char* name;
        const char* command;
        const char* program;
    } rows[] = {
        {"quoted", "\"/opt/my tb/thunderbird\" -mail", "/opt/my tb/thunderbird"},
        {"quotedWindows", "\"C:\\Programme\\mozilla.org\\Mozilla\\mozilla.exe\" -mail",
         "C:\\Programme\\mozilla.org\\Mozilla\\mozilla.exe"},
        {"unquoted", "/usr/bin/thunderbird -mail", "/usr/bin/thunderbird"},
        {"whole", "/usr/bin/thunderbird", "/usr/bin/thunderbird"},
        {"unclosedQuote", "\"/usr/bin/thunderbird -mail", "/usr/bin/thunderbird -mail"},
        {"empty", "", ""},
    };
    for (auto& r : rows) EXPECT_EQ(programFromCommand(r.command), r.program) << r.name;
}

// Form_Load with one quoted path and Mozilla registered starts exactly one program, not waited
// for. Its attachment is a copy in the outbox rather than the original path.
TEST(ComposeMail, MozillaGetsTheOutboxCopyAndIsNotWaitedFor) {
    MailEnv world;
    fs::path pdf = world.env.root() / "out/Mein Brief.pdf";
    testsupport::writeFile(pdf, "%PDF-1.4 brief");
    ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMailClientsKey, "", "Mozilla"));
    ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMozillaCommandKey, "",
                                           "\"/opt/tb/thunderbird\" -mail"));
    mailtest::RecordingHost host;
    // The whole command line is the quoted path, so it is one file argument; a return of 0 means
    // handed over.
    EXPECT_EQ(Form1::Form_Load("\"" + pdf.string() + "\""), 0);
    ASSERT_EQ(host.started.size(), 1u);
    const Strings& argv = host.started[0].argv;
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], "/opt/tb/thunderbird");
    EXPECT_EQ(argv[1], "-compose");
    const std::string prefix = "subject=Morvane: Mein Brief.pdf,attachment=file://";
    // rfind with position 0 is a starts-with test: it is 0 only when argv[2] begins with the
    // prefix.
    ASSERT_EQ(argv[2].rfind(prefix, 0), 0u) << argv[2];
    fs::path copy = argv[2].substr(prefix.size());
    // Two parent_path calls show that the copy lies in a subdirectory directly under outboxDir.
    EXPECT_EQ(copy.parent_path().parent_path(), fs::path(mvmailer::outboxDir()));
    EXPECT_EQ(copy.filename(), "Mein Brief.pdf");
    EXPECT_EQ(testsupport::readFile(copy), "%PDF-1.4 brief");
    EXPECT_FALSE(host.started[0].wait);
    EXPECT_TRUE(host.boxes.empty());
}

// With no mail program stored, the back-end is xdg-email, waited for. Only --subject and --attach
// are given, since the converter call carries no body or recipients.
TEST(ComposeMail, ConverterCallGivesSubjectAndTheOutboxCopy) {
    MailEnv world;
    fs::path pdf = world.env.root() / "out/Brief.pdf";
    testsupport::writeFile(pdf, "%PDF-1.4 brief");
    mailtest::RecordingHost host;
    EXPECT_EQ(Form1::Form_Load("\"" + pdf.string() + "\""), 0);
    ASSERT_EQ(host.started.size(), 1u);
    const Strings& argv = host.started[0].argv;
    ASSERT_EQ(argv.size(), 6u);
    EXPECT_EQ(Strings(argv.begin(), argv.begin() + 5),
              (Strings{"xdg-email", "--utf8", "--subject", "Morvane: Brief.pdf", "--attach"}));
    // The last argument is the outbox copy; its content is read to show it was copied in full.
    EXPECT_EQ(fs::path(argv[5]).parent_path().parent_path(), fs::path(mvmailer::outboxDir()));
    EXPECT_EQ(testsupport::readFile(argv[5]), "%PDF-1.4 brief");
    EXPECT_TRUE(host.started[0].wait);
}

// The converter deletes its PDF after a successful hand-over, so a failed one must say so.
TEST(ComposeMail, ExitCodeTellsWhetherTheMailWasHandedOver) {
    // Nothing is written to the registry, so the xdg-email path is taken.
    MailEnv world;
    mailtest::RecordingHost host;
    // With starting refused, no program runs and the hand-over fails.
    host.startable = false;
    // An unquoted line of file, message and recipient; exit 1 reports that nothing was handed
    // over.
    EXPECT_EQ(Form1::Form_Load("/nowhere/a.pdf Hallo to@x.de"), 1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].prompt, kNoMailProgram);
}

// ---- Lotus Notes ----

namespace {

// Renders a Variant for the transcript: strings in quotes, monostate as Empty, and dates and
// objects as fixed placeholders, so expected lines do not depend on the current time.
std::string show(const mvmailer::Variant& v) {
    struct {
        std::string operator()(std::monostate) { return "Empty"; }
        std::string operator()(bool b) { return b ? "true" : "false"; }
        std::string operator()(long n) { return std::to_string(n); }
        std::string operator()(const std::string& s) { return '"' + s + '"'; }
        std::string operator()(const mvmailer::Date&) { return "<date>"; }
        std::string operator()(const mvmailer::ObjectRef&) { return "<object>"; }
    } visitor;
    return std::visit(visitor, v);
}

// A stand-in for Notes' objects that writes every use into one transcript.
struct FakeNotes : mvmailer::AutomationObject {
    // Prefix of every transcript line, such as "doc".
    std::string name;
    // Points at the owning NotesWorld's log, so all four objects write into one ordered
    // transcript.
    Strings* log;
    std::map<std::string, mvmailer::Variant> properties;
    // Method results are produced by callbacks, which lets a method hand back another fake object.
    std::map<std::string, std::function<mvmailer::Variant()>> methods;
    std::string failing;  // a member that fails
    // When set, a PostedDate assignment is copied here so the test can check the time.
    mvmailer::Date* postedDate = nullptr;

    // The access is logged before the check, so failed reads also appear in the transcript and
    // count toward its size.
    bool getProperty(const std::string& member, mvmailer::Variant& value, std::string& error) override {
        log->push_back(name + ".get " + member);
        if (member == failing || !properties.count(member)) {
            error = "no " + member;
            return false;
        }
        value = properties[member];
        return true;
    }
    // Any member other than the failing one is accepted. std::get throws if PostedDate is set to
    // something other than a Date.
    bool setProperty(const std::string& member, const mvmailer::Variant& value, std::string& error) override {
        log->push_back(name + ".set " + member + "=" + show(value));
        if (member == failing) {
            error = "refused";
            return false;
        }
        if (member == "PostedDate" && postedDate) *postedDate = std::get<mvmailer::Date>(value);
        return true;
    }
    // Logs the call with its arguments, rendered by show and separated by commas, then fails for
    // the failing member or one without a callback.
    bool invoke(const std::string& member, const std::vector<mvmailer::Variant>& args,
                mvmailer::Variant& result, std::string& error) override {
        std::string line = name + ".call " + member + "(";
        for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + show(args[i]);
        log->push_back(line + ")");
        if (member == failing || !methods.count(member)) {
            error = "no " + member;
            return false;
        }
        result = methods[member]();
        return true;
    }
};

// Holds four fake objects wired as session, then database, then document, then rich-text item, all
// sharing one log and one failing member. The lambdas capture this, so a NotesWorld must stay
// where it was built.
struct NotesWorld {
    Strings log;
    std::shared_ptr<FakeNotes> session, db, doc, item;
    // Starts zeroed and is filled when the document's PostedDate is set.
    mvmailer::Date posted{};
    NotesWorld(const std::string& user, bool isOpen, const std::string& failing = "") {
        // Each object gets its log prefix, the shared log and the same failing member name.
        for (auto [p, n] : {std::pair{&session, "session"}, {&db, "db"}, {&doc, "doc"}, {&item, "item"}}) {
            *p = std::make_shared<FakeNotes>();
            (*p)->name = n;
            (*p)->log = &log;
            (*p)->failing = failing;
        }
        session->properties["UserName"] = user;
        session->methods["GETDATABASE"] = [this] { return mvmailer::ObjectRef(db); };
        db->properties["IsOpen"] = isOpen;
        db->methods["OpenMail"] = [] { return mvmailer::Variant(); };
        db->methods["CREATEDOCUMENT"] = [this] { return mvmailer::ObjectRef(doc); };
        doc->methods["CREATERICHTEXTITEM"] = [this] { return mvmailer::ObjectRef(item); };
        doc->methods["send"] = [] { return mvmailer::Variant(); };
        doc->postedDate = &posted;
        item->methods["EMBEDOBJECT"] = [] { return mvmailer::Variant(); };
        // The factory returns the session, so creating the class by name gives the sender this
        // fake.
        mvmailer::registerAutomationClass("Notes.NotesSession", [this] { return session; });
    }
    // Removes the class again so a later test sees Lotus Notes as not installed.
    ~NotesWorld() { mvmailer::unregisterAutomationClass("Notes.NotesSession"); }
};

}  // namespace

// The expected names are the first character of the user name followed by everything after the
// first blank, plus ".nsf". "Anna Maria Huber" gives "AMaria Huber.nsf". With no blank the whole
// name follows: "admin" gives "aadmin.nsf". The first character is a whole UTF-8 character, and an
// empty name gives ".nsf".
TEST(LotusNotes, MailDatabaseName) {
    struct Row {
        const char* name;
        const char* user;
        const char* file;
    } rows[] = {
        {"twoNames", "John Smith", "JSmith.nsf"},
        {"threeNames", "Anna Maria Huber", "AMaria Huber.nsf"},
        {"noBlankTakesTheWholeName", "admin", "aadmin.nsf"},
        {"firstCharacterNotByte", "Ärne Öhm", "ÄÖhm.nsf"},
        {"empty", "", ".nsf"},
    };
    for (auto& r : rows) EXPECT_EQ(mailDatabaseName(r.user), r.file) << r.name;
}

// A closed database gets OpenMail before CREATEDOCUMENT. Files are embedded as one string between
// two CREATERICHTEXTITEM calls, and with no files neither call happens. Cc and Bcc are passed in
// but never reach the transcript.
TEST(LotusNotes, CallsInTheirOrder) {
    struct Row {
        const char* name;
        bool isOpen;
        std::string files;
        Strings calls;
    } rows[] = {
        {"closedDatabaseWithFile",
         false,
         "/t/a.pdf;/t/b.pdf",
         {"session.get UserName", "session.call GETDATABASE(\"\",\"JSmith.nsf\")", "db.get IsOpen",
          "db.call OpenMail()", "db.call CREATEDOCUMENT()", "doc.set Form=\"Memo\"",
          "doc.set sendto=\"to@x.de; b@x.de\"", "doc.set Subject=\"Morvane: a.pdf\"",
          "doc.set Body=\"Hallo\"", "doc.set SAVEMESSAGEONSEND=true",
          "doc.call CREATERICHTEXTITEM(\"Attachment\")",
          "item.call EMBEDOBJECT(1454,\"\",\"/t/a.pdf;/t/b.pdf\",\"Attachment\")",
          "doc.call CREATERICHTEXTITEM(\"Attachment\")", "doc.set PostedDate=<date>",
          "doc.call send(false,\"to@x.de; b@x.de\")"}},
        {"openDatabaseWithoutFile",
         true,
         "",
         {"session.get UserName", "session.call GETDATABASE(\"\",\"JSmith.nsf\")", "db.get IsOpen",
          "db.call CREATEDOCUMENT()", "doc.set Form=\"Memo\"", "doc.set sendto=\"to@x.de; b@x.de\"",
          "doc.set Subject=\"Morvane: a.pdf\"", "doc.set Body=\"Hallo\"", "doc.set SAVEMESSAGEONSEND=true",
          "doc.set PostedDate=<date>", "doc.call send(false,\"to@x.de; b@x.de\")"}},
    };
    for (auto& r : rows) {
        MailEnv world;
        ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMailClientsKey, "", "Lotus Notes"));
        NotesWorld notes("John Smith", r.isOpen);
        mailtest::RecordingHost host;
        // Taken before the call so the PostedDate set during it can be bounded on both sides.
        auto before = std::chrono::system_clock::now();
        EXPECT_EQ(ComposeMail("Morvane: a.pdf", "to@x.de; b@x.de", "cc@x.de", "bcc@x.de", r.files, "Hallo"),
                  0)
            << r.name;
        EXPECT_EQ(notes.log, r.calls) << r.name;
        EXPECT_TRUE(notes.posted >= before && notes.posted <= std::chrono::system_clock::now()) << r.name;
        EXPECT_TRUE(host.boxes.empty()) << r.name;
        EXPECT_TRUE(host.started.empty()) << r.name;
        // No outbox directory may exist, because this back-end embeds the original file directly.
        EXPECT_FALSE(fs::exists(mvmailer::outboxDir())) << "Notes embeds the file at once: " << r.name;
    }
}

// The expected log sizes are 0 when no class is registered, and 2 when GETDATABASE fails (the
// UserName read and the failed call). They are 11 when send is refused, which is the full
// transcript for an open database without files.
TEST(LotusNotes, FailureEndsTheHandOverWithABox) {
    struct Row {
        const char* name;
        bool registered;
        std::string failing;
        std::string box;
        size_t calls;
    } rows[] = {
        {"notInstalled", false, "", kNoLotusNotes, 0},
        {"noDatabase", true, "GETDATABASE", kLotusNotesFailed, 2},
        {"sendRefused", true, "send", kLotusNotesFailed, 11},
    };
    for (auto& r : rows) {
        MailEnv world;
        ASSERT_TRUE(Registery1::WriteRegString("HKLM", platform::kMailClientsKey, "", "Lotus Notes"));
        // Emplaced in place, since the world's lambdas capture its address; without a value no
        // class is registered.
        std::optional<NotesWorld> notes;
        if (r.registered) notes.emplace("John Smith", true, r.failing);
        mailtest::RecordingHost host;
        EXPECT_NE(ComposeMail("S", "to@x.de", "", "", "", ""), 0) << r.name;
        ASSERT_EQ(host.boxes.size(), 1u) << r.name;
        EXPECT_EQ(host.boxes[0], (mailtest::Box{r.box, ui::vbExclamation, "Error"})) << r.name;
        // A missing world counts as zero calls.
        EXPECT_EQ(notes ? notes->log.size() : 0u, r.calls) << r.name;
    }
}
