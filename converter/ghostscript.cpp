#include "converter/ghostscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <fstream>

#include "common/find_file1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "converter/settings.h"
#include "platform/env.h"
#include "platform/ghostscript_facts.h"
#include "platform/process.h"
#include "ui/application.h"

namespace Morvane1 {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

void removeAll(std::string& text, const std::string& what) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos;) text.erase(at, what.size());
}

// A header line must stay one line: a line break in a file name would otherwise
// turn the rest of the name into PostScript that runs.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Visual Basic's Val for the plain numbers the settings hold: leading blanks, then
// digits with an optional fraction; 0 when there is no number.
double numericValue(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// Each collection path must name one file exactly: Ghostscript reads wildcards in a
// permission, splits it at ":", and reduces ".." before it compares.
bool plainAbsolutePath(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F || c == '*' || c == '?' || c == ':' || c == '\\' || c == '"') return false;
    for (const auto& part : fs::path(path))
        if (part == "." || part == "..") return false;
    return path.back() != '/';
}

// "(path) run" with the path as a PostScript string, as the assistant writes it:
// "\\", "\(" and "\)" stand for themselves, nothing else may be escaped, and no
// unescaped parenthesis may occur inside.
bool parseRunLine(const std::string& line, std::string& path) {
    const std::string tail = ") run";
    if (line.size() < 1 + tail.size() || line.front() != '(' ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string inner = line.substr(1, line.size() - 1 - tail.size());
    path.clear();
    for (size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c == '(' || c == ')') return false;
        if (c == '\\') {
            if (i + 1 >= inner.size()) return false;
            char next = inner[i + 1];
            if (next != '\\' && next != '(' && next != ')') return false;
            path += next;
            ++i;
        } else {
            path += c;
        }
    }
    return true;
}

DriveSearch g_driveSearch = nullptr;

}  // namespace

void setDriveSearch(DriveSearch search) {
    g_driveSearch = search;
}

bool InRecycleBin(const std::string& path) {
    std::string up = path;
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // The desktop's Trash: ~/.local/share/Trash, and ".Trash" or ".Trash-<uid>" at the
    // top of other file systems.
    return up.find("RECYCLER") != std::string::npos || up.find("/.LOCAL/SHARE/TRASH/") != std::string::npos ||
           up.find("/.TRASH/") != std::string::npos || up.find("/.TRASH-") != std::string::npos;
}

bool CheckGhostscript() {
    if (GhostscriptExists(state.gswin32c)) return true;
    struct Source {
        const char* tag;
        std::string path;
        bool ok;
    };
    auto registry = [](GsProduct product) {
        std::string p = LookupGhostscript(product);
        return Source{"", p, !IsNotSet(p) && GhostscriptExists(p)};
    };
    for (int i = 0; i < 3; ++i) {
        Source s;
        if (i == 0) s = registry(GsProduct::Afpl), s.tag = "0021";
        if (i == 1) s = registry(GsProduct::Gnu), s.tag = "0022";
        if (i == 2) {
            std::string p = (g_driveSearch ? g_driveSearch : FindFile1::FindFileOnDrives)("gswin32c.exe");
            s = Source{"0023", p, !p.empty() && !InRecycleBin(p) && !IsIdleBridge(p, platform::ghostscriptBridge())};
        }
        if (!s.ok) continue;
        state.gswin32c = s.path;
        Log(std::string(s.tag) + " Neuer GSwin32C.exe: " + s.path);
        WriteSetting(Settings::kGswin32c, s.path);
        return true;
    }
    Log("0024 Kein GSwin32C.exe ");
    return false;
}

std::string LookupGhostscript(GsProduct product) {
    const bool afpl = product == GsProduct::Afpl;
    const std::string key = afpl ? Settings::kAfplGhostscriptKey : Settings::kGnuGhostscriptKey;
    if (afpl) Log("0021 GSwin32C.exe suchen...");
    auto done = [&](const std::string& result, const std::string& logged) {
        if (afpl) Log("0021 GSwin32C.exe ist: " + logged);
        return result;
    };
    std::string defaultValue = Registery1::ReadRegString(Settings::HKLM, key, "");
    if (defaultValue == Registery1::kKeyNotFound) return done(defaultValue, defaultValue);
    std::string list = Registery1::ListRegSubkeys(Settings::HKLM, key);
    if (list.empty()) return done(defaultValue, defaultValue);
    list.pop_back();  // the CR after the last name
    std::string last = list.substr(list.rfind('\r') == std::string::npos ? 0 : list.rfind('\r') + 1);
    std::string dll = Registery1::ReadRegString(Settings::HKLM, key + "\\" + last, Settings::kGsDll);
    size_t at = lower(dll).find("gsdll32.dll");
    if (IsNotSet(dll) || at == std::string::npos) return done("", dll);
    std::string result = dll.substr(0, at) + "gswin32c.exe";
    return done(result, result);
}

bool GhostscriptExists(const std::string& path) {
    if (IsNotSet(path)) return false;
    // A stored path without a folder would be looked for along PATH; the setting
    // always names a full path, so only a full path counts.
    if (path.find('/') == std::string::npos) return false;
    return !platform::resolveProgram(path).empty() && !IsIdleBridge(path, platform::ghostscriptBridge());
}

bool IsIdleBridge(const std::string& path, const std::string& bridge) {
    if (!platform::ghostscriptProgram().empty()) return false;
    std::string resolved = platform::resolveProgram(path);
    if (resolved.empty()) return false;
    std::error_code ec;
    if (!bridge.empty() && std::filesystem::equivalent(resolved, bridge, ec)) return true;
    return platform::isGhostscriptBridge(resolved);
}

std::string TitleFromOutput(const std::string& outputName) {
    size_t slash = outputName.find_last_of("/\\");
    std::string title = slash == std::string::npos ? outputName : outputName.substr(slash + 1);
    for (const char* t : {"Microsoft ", "Word - ", "Excel - ", "Powerpoint - ", ".doc", ".xls", ".ppt",
                          ".pdf", ".txt", ".html", ".htm"})
        removeAll(title, t);
    return title;
}

std::string TitleHeaderText(const std::string& title, const std::string& author) {
    const std::string crlf = "\r\n";
    std::string text = "%!PS-Adobe-3.0" + crlf + "%%Creator: Morvane 2.0 (" + Texte1::kMakerSite + ")" + crlf +
                       "%%Title: " + oneLine(title) + crlf + "%%For: " + oneLine(author) + crlf +
                       "%%EndComments" + crlf;
    // Runs after the inputs, so it also wins over an input's own title; an ASCII
    // title stays a comment only, and an input's own title comes first as before.
    std::string info;
    if (!IsAscii(title)) info += " /Title " + PdfTextString(oneLine(title));
    if (!IsAscii(author)) info += " /Author " + PdfTextString(oneLine(author));
    if (!info.empty()) text += "[" + info + " /DOCINFO pdfmark" + crlf;
    return text;
}

namespace {

// PostScript that writes the number of pages the device put out into statusFile.
// It uses the operators from systemdict, since an input may have redefined them, and
// a failure leaves nothing behind that could fail the run.
std::string PageCountReport(const std::string& statusFile) {
    std::string hex;
    char buf[4];
    for (unsigned char c : statusFile) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        hex += buf;
    }
    return "{ <" + hex +
           "> (w) systemdict /file get exec dup systemdict /currentpagedevice get exec /PageCount get "
           "20 string systemdict /cvs get exec systemdict /writestring get exec "
           "systemdict /closefile get exec } systemdict /stopped get exec systemdict /pop get exec\r\n";
}

}  // namespace

std::string WriteTitleHeader(const std::string& outputName, const std::string& statusFile) {
    state.headerFile.clear();
    std::string author = Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kPsFor);
    if (IsNotSet(author)) author = platform::GetEnv("username");
    std::string text = TitleHeaderText(TitleFromOutput(outputName), author);
    if (!statusFile.empty()) text += PageCountReport(statusFile);
    const std::string temp = platform::GetEnv("temp");
    // Every name from 0 to 99998 may be taken; after as many draws, give up.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        std::string path = temp + "/~" + std::to_string(int(99999 * Rnd())) + ".ps";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            ui::DoEvents();
            continue;
        }
        if (fd < 0) {
            Log("030 Titelkopf nicht geschrieben: " + path + ": " + std::strerror(errno));
            return "";
        }
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        int err = errno;
        if (::close(fd) != 0 && done == text.size()) {
            done = 0;
            err = errno;
        }
        if (done != text.size()) {
            ::unlink(path.c_str());
            Log("030 Titelkopf nicht geschrieben: " + path + ": " + std::strerror(err));
            return "";
        }
        state.headerFile = path;
        return path;
    }
    Log("030 Titelkopf nicht geschrieben: kein freier Name in " + temp);
    return "";
}

std::string QuoteIfNeeded(const std::string& name) {
    if (!name.empty() && name.front() == '"') return name;
    if (name.find_first_of(" \t\"") == std::string::npos) return name;
    return platform::quoteArgumentAlways(name);
}

std::vector<std::string> CollectionReads(const std::string& input) {
    if (lower(fs::path(input).filename().string()) != "multidoc.ps") return {};
    std::error_code ec;
    // The assistant writes one short line per collected job.
    if (!fs::is_regular_file(input, ec) || fs::file_size(input, ec) > (1u << 20) || ec) return {};
    std::ifstream in(input, std::ios::binary);
    std::vector<std::string> paths;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string path;
        if (!parseRunLine(line, path) || !plainAbsolutePath(path)) return {};
        paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> PermittedCollectionReads(const std::string& input) {
    std::vector<std::string> paths = CollectionReads(input);
    if (paths.empty()) return paths;
    // A collection someone else wrote could name anything this user may read.
    struct stat collection {};
    if (::lstat(input.c_str(), &collection) != 0 || !S_ISREG(collection.st_mode) ||
        collection.st_uid != ::geteuid())
        return {};
    // The assistant collects the jobs as "<n>.ps" in the user's own folder of the working
    // folder: a regular file (no link) of this user's, named so, in a folder of this
    // user's that nobody else can write (so nothing can be swapped in before Ghostscript
    // reads it). A root-owned system file such as /etc/shadow is none of that.
    static const std::regex kCollected(R"([0-9]{1,9}\.ps)");
    for (const auto& path : paths) {
        struct stat job {}, jobFolder {};
        fs::path p(path);
        if (!std::regex_match(p.filename().string(), kCollected) || ::lstat(path.c_str(), &job) != 0 ||
            !S_ISREG(job.st_mode) || job.st_uid != collection.st_uid ||
            ::lstat(p.parent_path().c_str(), &jobFolder) != 0 || !S_ISDIR(jobFolder.st_mode) ||
            jobFolder.st_uid != collection.st_uid || (jobFolder.st_mode & 022) != 0)
            return {};
    }
    return paths;
}

GsCommand BuildGsCommand(const State& s, const std::string& input, const std::string& output,
                         const std::string& header, const std::vector<std::string>& permitRead,
                         const std::vector<std::string>& permitWrite) {
    std::string options = s.Param + " -dPDFSETTINGS=/" + s.PdfQuality + " -dCompatibilityLevel#" +
                          s.PdfVersion + " -r" + s.PdfFontRes + " -dGreyImageResolution=" + s.PdfImageRes +
                          " -dColorImageResolution=" + s.PdfImageRes;
    for (const auto& path : permitRead)
        options += " " + platform::quoteArgument("--permit-file-read=" + path);
    for (const auto& path : permitWrite)
        options += " " + platform::quoteArgument("--permit-file-write=" + path);
    const std::string out = QuoteIfNeeded(output), in = QuoteIfNeeded(input);
    GsCommand cmd;
    cmd.run =
        QuoteIfNeeded(s.gswin32c) + " " + options + " -sOutputFile#" + out + " -c .setpdfwrite -f " + in;
    if (!header.empty()) cmd.run += " " + QuoteIfNeeded(header);
    cmd.logged = "Gswin32c " + options + " -sOutputFile#" + out + " - c .setpdfwrite - f " + in;
    return cmd;
}

namespace {

// A private folder of this run for what Ghostscript reports back and for the names it
// could not read itself.
class RunFolder {
public:
    RunFolder() {
        std::string templ = platform::GetEnv("temp") + "/morvane-XXXXXX";
        if (::mkdtemp(templ.data())) path_ = templ;
    }
    ~RunFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    // A name Ghostscript can read for `target`: itself when it is UTF-8, otherwise a
    // link in this folder (Ghostscript drops the bytes of an argument that are not).
    std::string readable(const std::string& target) {
        if (IsUtf8(target) || path_.empty()) return target;
        std::string link = path_ + "/name" + std::to_string(++links_);
        std::error_code ec;
        std::string absolute = fs::absolute(target, ec).string();
        if (ec || ::symlink(absolute.c_str(), link.c_str()) != 0) return target;
        return link;
    }

private:
    std::string path_;
    int links_ = 0;
};

std::string gsInputs(const std::string& input, RunFolder& run) {
    if (!input.empty() && input.front() == '"') {
        std::vector<std::string> names = platform::splitArguments(input);
        bool plain = std::all_of(names.begin(), names.end(), [](const std::string& n) { return IsUtf8(n); });
        if (plain) return GsInputList(input);
        std::string list;
        for (const auto& n : names) list += platform::quoteArgumentAlways(GsInputName(run.readable(n))) + " ";
        return list;
    }
    return GsInputName(run.readable(input));
}

std::string folderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

int readPageStatus(const std::string& statusFile) {
    if (statusFile.empty()) return -1;
    std::ifstream in(statusFile);
    int pages = -1;
    if (!(in >> pages)) return -1;
    return pages;
}

// Why a run that wrote no usable PDF failed.
ConvertOutcome failureReason(const std::string& input, const std::string& hidden, const PagePromise& promise,
                             int pdfPages) {
    if (DiskIsFull(folderOf(hidden)) || DiskIsFull(platform::GetEnv("temp"))) return ConvertOutcome::DiskFull;
    bool list = !input.empty() && input.front() == '"';
    if (!list && CollectionReads(input).empty() && !LooksLikePostScriptOrPdf(input))
        return ConvertOutcome::NotPostScript;
    // Fewer pages than promised from a file that does not reach its end: cut off. An
    // error inside a complete file is Ghostscript's verdict on the input.
    if (promise.cutOff || (promise.dsc && !promise.endsWithEof && promise.known && pdfPages < promise.pages))
        return ConvertOutcome::CutOff;
    return ConvertOutcome::GhostscriptFailed;
}

}  // namespace

ConvertResult ConvertFile(const std::string& input, const std::string& output, const Placement& placement) {
    ConvertResult result;
    view().showProgress();
    Log("030 Starte Umwandlung...");
    auto finish = [&](ConvertResult r) {
        view().hideProgress();
        Log("031 gswin32c ist fertig...");
        if (r.exitCode != 0 && r.exitCode != -1) Log("031 gswin32c Exitcode = " + std::to_string(r.exitCode));
        return r;
    };
    const bool list = !input.empty() && input.front() == '"';
    std::error_code ec;
    if (!list && fs::is_regular_file(input, ec) && fs::file_size(input, ec) == 0 && !ec) {
        Log("030 Inputfile ist leer: " + input);
        result.outcome = ConvertOutcome::NoPage;
        return finish(result);
    }
    HiddenPdf hidden = CreateHiddenPdf(output);
    if (hidden.path.empty()) {
        result.folder = folderOf(output);
        result.error = hidden.error;
        result.outcome = hidden.error == ENOSPC ? ConvertOutcome::DiskFull : ConvertOutcome::CannotWrite;
        Log("030 PDF kann nicht angelegt werden in " + result.folder + ": " + std::strerror(hidden.error));
        return finish(result);
    }
    state.progressFile = hidden.path;
    RunFolder run;
    const std::string status = run.path().empty() ? "" : run.path() + "/pages";
    std::string header = WriteTitleHeader(output, status);
    if (numericValue(state.PdfFontRes) == 300) state.PdfImageRes = "300";
    std::vector<std::string> permits;
    if (!list) permits = PermittedCollectionReads(input);
    std::vector<std::string> writes;
    if (!header.empty() && !status.empty()) writes.push_back(status);
    std::string gsOutput = hidden.path;
    if (!IsUtf8(gsOutput)) gsOutput = run.readable(gsOutput);
    GsCommand cmd = BuildGsCommand(state, gsInputs(input, run), GsOutputName(gsOutput), header, permits, writes);
    Log("031 Befehlszeile:");
    Log(cmd.logged);
    result.exitCode = RunAndWait(cmd.run, platform::vbHide);
    if (!header.empty()) fs::remove(header, ec);

    const PagePromise promise = list ? PagePromise{} : PromisedPages(input);
    const int made = readPageStatus(writes.empty() ? "" : status);
    const bool written = fs::file_size(hidden.path, ec) > 0 && !ec;
    const int pdfPages = written ? PdfPageCount(hidden.path) : -1;
    if (result.exitCode == -1) {
        result.outcome = ConvertOutcome::NotStarted;
    } else if (!written) {
        result.outcome = failureReason(input, hidden.path, promise, -1);
    } else if (result.exitCode != 0) {
        // An error after the last page (junk at the end of the file) leaves a complete PDF.
        bool complete = promise.known && pdfPages >= promise.pages && PdfHasTrailer(hidden.path);
        if (complete) {
            Log("031 Fehler nach der letzten Seite; das PDF hat alle " + std::to_string(pdfPages) +
                " Seiten und bleibt");
            result.outcome = ConvertOutcome::Made;
        } else {
            result.outcome = failureReason(input, hidden.path, promise, pdfPages);
        }
    } else if (!PdfHasTrailer(hidden.path)) {
        // Ghostscript ends with 0 even when it could not finish the file (disk full).
        result.outcome = failureReason(input, hidden.path, promise, pdfPages);
        if (result.outcome == ConvertOutcome::NotPostScript) result.outcome = ConvertOutcome::GhostscriptFailed;
    } else {
        int pages = made >= 0 ? made : pdfPages;
        if (pages == 0) {
            result.outcome = ConvertOutcome::NoPage;
        } else if (promise.cutOff || (promise.known && pages >= 0 && pages < promise.pages)) {
            result.outcome = ConvertOutcome::CutOff;
        } else {
            result.outcome = ConvertOutcome::Made;
        }
    }
    if (result.outcome == ConvertOutcome::DiskFull) result.folder = folderOf(output);
    if (result.outcome == ConvertOutcome::NoPage) Log("031 Keine Seite erzeugt");
    if (result.outcome == ConvertOutcome::CutOff)
        Log("031 Input abgeschnitten: " + std::to_string(std::max(made, pdfPages)) + " von " +
            (promise.known ? std::to_string(promise.pages) : std::string("?")) + " Seiten");
    if (result.made()) {
        Placed placed = PlacePdf(hidden.path, output, placement);
        if (placed.path.empty()) {
            result.outcome = ConvertOutcome::CannotWrite;
            result.folder = folderOf(output);
            result.error = placed.error;
            Log("031 PDF kann nicht benannt werden: " + output + ": " + std::strerror(placed.error));
        } else {
            result.pdf = placed.path;
        }
    }
    if (!result.made()) fs::remove(hidden.path, ec);
    return finish(result);
}

std::string SizeLabel(const std::string& path) {
    struct stat st;
    long long kb = (!path.empty() && ::stat(path.c_str(), &st) == 0) ? (long long)st.st_size / 1000 : 0;
    return std::to_string(kb) + " kB";
}

int RunAndWait(const std::string& command, int windowStyle) {
    platform::StartResult started = platform::StartProcess(command, windowStyle);
    if (!started.ok()) {
        Log("031 " + started.message);
        return -1;
    }
    platform::ProcessHandle process = platform::OpenProcess(started.pid);
    // The program's end wakes the wait at once, whatever the pause between polls.
    int ended = platform::processDescriptor(process);
    std::uint32_t code = platform::STILL_ACTIVE;
    {
        ui::DescriptorWatch wake(ended);
        const int w0 = view().barWidth();
        do {
            if (!platform::GetExitCodeProcess(process, code)) code = std::uint32_t(-1);
            int w = view().barWidth();
            view().setBarWidth(w < w0 - 50 ? w + w0 / 50 : w0 / 50);
            view().setProgressText(SizeLabel(state.progressFile));
            // The 500 ms pause between polls, cut short when the program ends; window
            // events run meanwhile. Without a descriptor to wake on, a shorter look.
            ui::waitUntil([&] { return platform::waitForExit(process, 0); }, 500, ended >= 0 ? 500 : 50);
            ui::DoEvents();
        } while (code == platform::STILL_ACTIVE);
    }
    if (ended >= 0) ::close(ended);
    platform::CloseHandle(process);
    return int(code);
}

}  // namespace Morvane1
