#include "converter/ghostscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    if (bridge.empty()) return false;
    std::string resolved = platform::resolveProgram(path);
    std::error_code ec;
    if (resolved.empty() || !std::filesystem::equivalent(resolved, bridge, ec)) return false;
    return platform::ghostscriptProgram().empty();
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
    return "%!PS-Adobe-3.0" + crlf + "%%Creator: Morvane 2.0 (" + Texte1::kMakerSite + ")" + crlf +
           "%%Title: " + oneLine(title) + crlf + "%%For: " + oneLine(author) + crlf + "%%EndComments" + crlf;
}

std::string WriteTitleHeader(const std::string& outputName) {
    state.headerFile.clear();
    std::string author = Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kPsFor);
    if (IsNotSet(author)) author = platform::GetEnv("username");
    const std::string text = TitleHeaderText(TitleFromOutput(outputName), author);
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

GsCommand BuildGsCommand(const State& s, const std::string& input, const std::string& output,
                         const std::string& header, const std::vector<std::string>& permitRead) {
    std::string options = s.Param + " -dPDFSETTINGS=/" + s.PdfQuality + " -dCompatibilityLevel#" +
                          s.PdfVersion + " -r" + s.PdfFontRes + " -dGreyImageResolution=" + s.PdfImageRes +
                          " -dColorImageResolution=" + s.PdfImageRes;
    for (const auto& path : permitRead)
        options += " " + platform::quoteArgument("--permit-file-read=" + path);
    const std::string out = QuoteIfNeeded(output), in = QuoteIfNeeded(input);
    GsCommand cmd;
    cmd.run =
        QuoteIfNeeded(s.gswin32c) + " " + options + " -sOutputFile#" + out + " -c .setpdfwrite -f " + in;
    if (!header.empty()) cmd.run += " " + QuoteIfNeeded(header);
    cmd.logged = "Gswin32c " + options + " -sOutputFile#" + out + " - c .setpdfwrite - f " + in;
    return cmd;
}

int ConvertFile(const std::string& input, const std::string& output) {
    view().showProgress();
    Log("030 Starte Umwandlung...");
    state.progressFile = output;
    std::string header = WriteTitleHeader(output);
    if (numericValue(state.PdfFontRes) == 300) state.PdfImageRes = "300";
    std::vector<std::string> permits;
    if (input.empty() || input.front() != '"') permits = CollectionReads(input);
    GsCommand cmd = BuildGsCommand(state, input, output, header, permits);
    Log("031 Befehlszeile:");
    Log(cmd.logged);
    int code = RunAndWait(cmd.run, platform::vbHide);
    if (!header.empty()) {
        std::error_code ec;
        fs::remove(header, ec);
    }
    view().hideProgress();
    Log("031 gswin32c ist fertig...");
    if (code != 0) Log("031 gswin32c Exitcode = " + std::to_string(code));
    return code;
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
    const int w0 = view().barWidth();
    std::uint32_t code = platform::STILL_ACTIVE;
    do {
        if (!platform::GetExitCodeProcess(process, code)) code = std::uint32_t(-1);
        int w = view().barWidth();
        view().setBarWidth(w < w0 - 50 ? w + w0 / 50 : w0 / 50);
        view().setProgressText(SizeLabel(state.progressFile));
        // The 500 ms pause between polls, cut short when the program ends; window
        // events run meanwhile.
        ui::waitUntil([&] { return platform::waitForExit(process, 0); }, 500, 50);
        ui::DoEvents();
    } while (code == platform::STILL_ACTIVE);
    platform::CloseHandle(process);
    return int(code);
}

}  // namespace Morvane1
