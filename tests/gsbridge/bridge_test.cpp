// The bridge gswin32c with the command lines the converter builds, against the
// distribution's gs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "gsbridge/bridge_args.h"
#include "temp_env.h"

extern char** environ;

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// kDefine is the definition text that translateArguments puts directly after a "-c" whose section
// calls .setpdfwrite, as the setPdfWrite rows below expect.
const std::string kDefine = gsbridge::kSetPdfWriteDefinition;

// Runs a program with exactly these arguments (no shell), stdout and stderr into
// outputFile; the exit code, or -1.
int runProgram(const std::vector<std::string>& argv, const fs::path& outputFile) {
    // The child opens outputFile, truncated, as descriptor 1 and then copies it onto 2, so stdout
    // and stderr share one file; the order matters, because a dup2 before the open would copy the
    // test's own stdout instead.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    // posix_spawnp searches PATH for argv[0], so "gs" resolves as a shell would, while bridge()
    // passes a full path; a nonzero rc means the child never started.
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal has no exit code and also gives -1, the same as a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The converter's default command line after the program name, split as Windows
// splits it (the quotes around names are gone, the double blank gives nothing).
std::vector<std::string> converterArguments(const std::string& output, const std::vector<std::string>& inputs,
                                            const std::string& header) {
    // The '#' switches are the Windows form that the bridge must translate; output goes into a
    // single argv element without quotes, so blanks, '=' and '#' in names reach the bridge
    // unchanged.
    std::vector<std::string> args = {"-q",
                                     "-dSAFER",
                                     "-dNOPAUSE",
                                     "-dBATCH",
                                     "-sDEVICE#pdfwrite",
                                     "-dConvertCMYKImagesToRGB#false",
                                     "-dAutoRotatePages#/PageByPage",
                                     "-dSubsetFonts#true",
                                     "-dPDFSETTINGS=/prepress",
                                     "-dCompatibilityLevel#1.3",
                                     "-r600",
                                     "-dGreyImageResolution=600",
                                     "-dColorImageResolution=600",
                                     "-sOutputFile#" + output,
                                     "-c",
                                     ".setpdfwrite",
                                     "-f"};
    // Inputs follow "-f" so gs reads them as files; the header is the very last argument, after
    // every input, and the Title and Author checks below depend on that position.
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.push_back(header);
    return args;
}

// Builds a one-page DSC PostScript document that shows the text in 24-point Helvetica near the top
// of the page, so pdftotext can find that text again in the PDF.
std::string page(const std::string& text) {
    return "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n/Helvetica findfont 24 scalefont setfont\n72 700 "
           "moveto (" +
           text + ") show\nshowpage\n%%EOF\n";
}

// CRLF line ends, as a Windows-written header would have; its Title and For comments must come out
// as the PDF's Title "Brief" and Author "tester".
const char* const kHeader =
    "%!PS-Adobe-3.0\r\n%%Creator: Morvane 2.0 ()\r\n%%Title: Brief\r\n%%For: tester\r\n%%EndComments\r\n";

std::string bridge() {
    return (testsupport::binDir() / "gswin32c").string();
}

// Asks a poppler tool about a PDF ("{}" is the PDF).
std::string inspect(std::string command, const fs::path& pdf) {
    // Only the first "{}" is replaced, with the path in single quotes so blanks, '=' and '#' in
    // file names reach the tool as one word.
    command.replace(command.find("{}"), 2, "'" + pdf.string() + "'");
    std::string out;
    testsupport::runCommand(command + " 2>&1", &out);
    return out;
}

// One "Name: value" line of pdfinfo's answer.
std::string field(const std::string& info, const std::string& name) {
    std::string text = "\n" + info;
    size_t at = text.find("\n" + name + ":");
    if (at == std::string::npos) return "<none>";
    size_t start = text.find_first_not_of(' ', at + name.size() + 2);
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

TEST(BridgeArguments, TranslatesOnlyWhatTodaysGhostscriptReadsOtherwise) {
    // The rows fix the rules: in a -s/-d/-S/-D switch the first '#' or '=' after the name is the
    // separator and only a '#' there becomes '='; arguments after "-f" and --permit switches stay
    // as they are; kDefine goes in once, after the first "-c" whose section up to "-f" mentions
    // .setpdfwrite anywhere, even inside a longer string.
    struct Row {
        const char* name;
        std::vector<std::string> in, out;
    } rows[] = {
        {"hashSwitch", {"-sDEVICE#pdfwrite"}, {"-sDEVICE=pdfwrite"}},
        {"hashNameValue", {"-dAutoRotatePages#/PageByPage"}, {"-dAutoRotatePages=/PageByPage"}},
        {"upperCaseSwitch", {"-SDEVICE#pdfwrite", "-DNOPAUSE"}, {"-SDEVICE=pdfwrite", "-DNOPAUSE"}},
        {"equalsKept", {"-dPDFSETTINGS=/prepress"}, {"-dPDFSETTINGS=/prepress"}},
        {"fileNameWithEquals", {"-sOutputFile#/t/a=b#c.pdf"}, {"-sOutputFile=/t/a=b#c.pdf"}},
        {"fileNameWithHash", {"-sOutputFile=/t/a#b.pdf"}, {"-sOutputFile=/t/a#b.pdf"}},
        {"plainSwitches", {"-q", "-dSAFER", "-r600", "-"}, {"-q", "-dSAFER", "-r600", "-"}},
        {"inputsUntouched", {"-f", "/t/x#y.ps", "d#e.ps"}, {"-f", "/t/x#y.ps", "d#e.ps"}},
        {"permitUntouched", {"--permit-file-read=/t/a#b.ps"}, {"--permit-file-read=/t/a#b.ps"}},
        {"setPdfWrite", {"-c", ".setpdfwrite", "-f", "a.ps"}, {"-c", kDefine, ".setpdfwrite", "-f", "a.ps"}},
        {"setPdfWriteInOneString",
         {"-c", "1 pop .setpdfwrite", "-f"},
         {"-c", kDefine, "1 pop .setpdfwrite", "-f"}},
        {"setPdfWriteLaterInSection",
         {"-c", "1", "-2", ".setpdfwrite", "-f"},
         {"-c", kDefine, "1", "-2", ".setpdfwrite", "-f"}},
        {"definedOnce",
         {"-c", ".setpdfwrite", "-f", "a.ps", "-c", ".setpdfwrite"},
         {"-c", kDefine, ".setpdfwrite", "-f", "a.ps", "-c", ".setpdfwrite"}},
        {"otherCode", {"-c", "quit"}, {"-c", "quit"}},
        {"notInThisSection", {"-c", "quit", "-f", ".setpdfwrite"}, {"-c", "quit", "-f", ".setpdfwrite"}},
        {"empty", {}, {}},
    };
    // The row name is streamed with each failure to show which row broke.
    for (auto& r : rows) EXPECT_EQ(gsbridge::translateArguments(r.in), r.out) << r.name;
}

// Each row gets a fresh TempEnv, makes its inputs and runs the built bridge with exactly the
// argument vector the converter would pass.
TEST(Bridge, TurnsPostScriptIntoPdfWithTheConvertersCommandLine) {
    struct Row {
        const char* name;
        std::string output;
        std::vector<std::string> inputs;  // "*.ps" are made from their text, "first.pdf" by gs
        int pages;
    } rows[] = {
        {"plainNames", "out.pdf", {"in.ps"}, 1},
        {"blanks", "my out.pdf", {"my in.ps"}, 1},
        {"equalsAndHash", "a=b#c.pdf", {"x=y#z.ps"}, 1},
        {"mergePsInOrder", "merged.pdf", {"in.ps", "second.ps"}, 2},
        {"mergePdfAndPs", "merged.pdf", {"first.pdf", "in.ps"}, 2},
    };
    for (auto& r : rows) {
        testsupport::TempEnv env;
        // Cleared so that a gs location left in the environment cannot redirect the bridge; the
        // last test in this file shows that a set value is what the bridge tries to run.
        env.set("MORVANE_GS", std::nullopt);
        fs::path dir = env.root() / "work";
        std::vector<std::string> inputs;
        for (auto& name : r.inputs) {
            fs::path p = dir / name;
            // "first.pdf" is made by calling gs directly with '=' switches, without the bridge, so
            // the mergePdfAndPs row joins a real PDF with a PostScript file.
            if (name == "first.pdf") {
                writeFile(dir / "first.ps", page("First page"));
                ASSERT_EQ(runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                      "-sOutputFile=" + p.string(), (dir / "first.ps").string()},
                                     env.root() / "gs.log"),
                          0);
            } else {
                writeFile(p, page(name == "second.ps" ? "Second page" : "Hello Morvane"));
            }
            inputs.push_back(p.string());
        }
        // The header gets a temporary-looking name in the temp dir, like the one the converter
        // writes.
        fs::path header = env.tmpDir() / "~4711.ps";
        writeFile(header, kHeader);
        fs::path out = dir / r.output;
        std::vector<std::string> argv = {bridge()};
        for (auto& a : converterArguments(out.string(), inputs, header.string())) argv.push_back(a);

        // The bridge's log is printed on failure, since it holds gs's own messages.
        EXPECT_EQ(runProgram(argv, env.root() / "bridge.log"), 0)
            << r.name << ": " << readFile(env.root() / "bridge.log");
        ASSERT_TRUE(fs::exists(out)) << r.name;
        std::string info = inspect("pdfinfo {}", out);
        // "1.3" can only come from -dCompatibilityLevel#1.3, so this checks that the '#' switches
        // were translated and reached gs.
        EXPECT_EQ(field(info, "PDF version"), "1.3") << r.name;
        // The merge rows expect 2 pages, which shows that both inputs made it into the output.
        EXPECT_EQ(field(info, "Pages"), std::to_string(r.pages)) << r.name;
        // The title header after the inputs names the document.
        EXPECT_EQ(field(info, "Title"), "Brief") << r.name;
        EXPECT_EQ(field(info, "Author"), "tester") << r.name;
        std::string text = inspect("pdftotext {} -", out);
        // Every row has one input made from the greeting text, so this text must be in every
        // result.
        EXPECT_NE(text.find("Hello Morvane"), std::string::npos) << r.name << "\n" << text;
        EXPECT_EQ(readFile(env.root() / "bridge.log"), "") << r.name;  // -q: a clean run says nothing
    }
}

// Each row runs the same failing conversion twice, once through the bridge and once as gs with the
// translated arguments, and compares the two.
TEST(Bridge, FailingRunGivesGhostscriptsOwnExitCodeAndMessages) {
    struct Row {
        const char* name;
        const char* text;  // nullptr: the input does not exist
        const char* message;
    } rows[] = {
        {"postscriptError", "%!PS\nnosuchoperator\nshowpage\n", "undefined"},
        {"missingInput", nullptr, "nowhere.ps"},
    };
    for (auto& r : rows) {
        testsupport::TempEnv env;
        env.set("MORVANE_GS", std::nullopt);
        // In the missingInput row no file is written, and its name "nowhere.ps" is the text the
        // error message must contain.
        fs::path in = env.root() / (r.text ? "bad.ps" : "nowhere.ps");
        if (r.text) writeFile(in, r.text);
        fs::path header = env.tmpDir() / "~1.ps";
        writeFile(header, kHeader);
        auto args = converterArguments((env.root() / "out.pdf").string(), {in.string()}, header.string());

        std::vector<std::string> viaBridge = {bridge()}, direct = {"gs"};
        viaBridge.insert(viaBridge.end(), args.begin(), args.end());
        // direct gets the same translation the bridge applies, so any difference in exit code
        // comes from the bridge itself and not from the arguments.
        for (auto& a : gsbridge::translateArguments(args)) direct.push_back(a);
        int rc = runProgram(viaBridge, env.root() / "bridge.log");
        EXPECT_NE(rc, 0) << r.name;
        EXPECT_EQ(rc, runProgram(direct, env.root() / "gs.log")) << r.name;
        // The message must show up in the bridge's log, so gs's stderr has to pass through the
        // bridge.
        EXPECT_NE(readFile(env.root() / "bridge.log").find(r.message), std::string::npos)
            << r.name << ": " << readFile(env.root() / "bridge.log");
    }
}

// The gs location is set to a path that does not exist; 127 is the shell's code for a command it
// cannot find, and "--version" could be any argument.
TEST(Bridge, WithoutGhostscriptSaysSoAndFails) {
    testsupport::TempEnv env;
    env.set("MORVANE_GS", (env.root() / "no-such-gs").string());
    EXPECT_EQ(runProgram({bridge(), "--version"}, env.root() / "bridge.log"), 127);
    EXPECT_NE(readFile(env.root() / "bridge.log").find("Ghostscript not found"), std::string::npos);
}
