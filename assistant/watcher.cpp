// The print-file watcher of the main module: the normal pass (CheckForJob), the owner
// check of terminal-server mode, multi-document mode (CollectJob and the menu switch)
// and the timer tick.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "assistant/job_files.h"
#include "assistant/job_names.h"
#include "assistant/morvane_a1.h"
#include "assistant/psparse1.h"
#include "common/os_version1.h"
#include "common/quit_request.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "platform/env.h"
#include "platform/process.h"
#include "ui/application.h"
#include "ui/msgbox.h"

namespace MorvaneA1 {

namespace {

const char* const kJobFile = "Morvane.ps";
const char* const kStep0 = "Step0.ps";
const char* const kStep1 = "Step1.ps";
const char* const kMultiDoc = "MultiDoc.ps";
const std::string CRLF = "\r\n";

// Every line read before the title makes one animation step; a job of many lines must
// not hold the pass up with thousands of them.
constexpr long kMaxLineSteps = 9 * 17;

// A pass runs to its end; a message box inside it lets the timers run, and they must not
// start a second pass meanwhile.
struct PassGuard {
    bool entered;
    PassGuard() : entered(!state.passRunning) { state.passRunning = true; }
    ~PassGuard() {
        if (entered) state.passRunning = false;
    }
};

bool terminalServer() {
    return Registery1::ReadRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kTerminalServer) == "1";
}

void animateLines(long lines) {
    for (long i = 0; i < std::min(lines, kMaxLineSteps); ++i) view().animate();
}

// The quit request ends the program at once: no message, no conversion.
void quitIfAsked(bool asked, const std::string& jobPath) {
    if (asked && jobfiles::ownedByUserOrRoot(jobPath)) ui::End(0);
}

bool isQuitRequest(const std::string& path) {
    jobnames::FoundLine line = jobnames::FindLine(path, "title");
    if (!line.found) return false;
    return jobnames::DeriveJobName(line.text).find(QuitRequest::kWatcherMarker) != std::string::npos ||
           jobnames::CollectText(line.text) + ".ps" == QuitRequest::kCollectName;
}

// A file this assistant leaves alone is noted once, not on every pass.
void noteLeftAlone(const std::string& path, const char* why) {
    struct stat st {};
    std::string id = path + ":" + (::lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : "");
    if (state.leftAlone == id) return;
    state.leftAlone = id;
    Log(std::string("0081 Nicht angefasst (") + why + "): " + path);
}

// A job file this assistant may take: one of its own user's, whose owner the port set
// from the print job, or root's when it is the installer's quit request. Another user's
// file, a link, a FIFO or a device under a job's name stays where it is, unread.
bool takeable(const std::string& path) {
    switch (jobfiles::ownerOf(path)) {
        case jobfiles::Owner::kNone:
            return false;
        case jobfiles::Owner::kMine:
            return true;
        case jobfiles::Owner::kRoot:
            if (isQuitRequest(path)) return true;
            noteLeftAlone(path, "root");
            return false;
        case jobfiles::Owner::kStranger:
            noteLeftAlone(path, "fremder Besitzer");
            return false;
        case jobfiles::Owner::kNotAFile:
            noteLeftAlone(path, "keine Datei");
            return false;
    }
    return false;
}

// Step 4: the take-over. Morvane.ps becomes Step1.ps (on the Windows 9x family through
// Step0.ps and the check). A Step1.ps that is already there is handled first, and the
// new job waits for the next pass, so that neither is lost. False ends the pass.
bool takeOver() {
    std::string job = PathIn(kJobFile), step1 = PathIn(kStep1);
    if (OS_Version1::IsNtFamily()) {
        if (takeable(job)) {
            int err = jobfiles::renameNoReplace(job, step1);
            if (err && err != EEXIST) return false;
        }
        return true;
    }
    if (jobfiles::exists(step1)) return true;
    if (takeable(job)) {
        int err = jobfiles::renameNoReplace(job, PathIn(kStep0));
        if (err && err != EEXIST) return false;
    }
    PSParse1::ParseW95PsFile(kStep0, kStep1);
    return true;
}

void reportOutputTrouble(const std::string& prefix) {
    if (state.outputTroubleReported) return;
    state.outputTroubleReported = true;
    std::string folder = prefix;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    ui::MsgBox(Texte1::msg(83) + ": " + folder + CRLF + CRLF + Texte1::msg(72), ui::vbExclamation,
               Texte1::msg(3));
}

// Steps 10 to 15: the job under its derived name into the output folder, and the
// converter on it. False when the job could not be moved (it stays where it is).
bool handOn(const std::string& jobPath, const std::string& name, std::string& prefixOut) {
    std::string prefix = OutputPrefix();
    prefixOut = prefix;
    std::string unique;
    int err = EEXIST;
    // Another program may take the free name between the test and the move.
    for (int attempt = 0; attempt < 5 && err == EEXIST; ++attempt) {
        unique = jobnames::UniqueName(prefix, name, jobfiles::exists);
        if (unique.empty()) return false;
        RecordHandOn(prefix + unique);
        err = jobfiles::moveFile(jobPath, prefix + unique);
        if (err) ForgetHandOn(prefix + unique);
    }
    if (err) return false;
    state.outputTroubleReported = false;
    view().animate();
    Log("010  Morvane.exe ausführen ");
    Log("011  " + state.converterPath + " \"" + prefix + unique + "\" /a ");
    // The converter starts now, or as soon as one of those running ends.
    RunConversions();
    view().animate();
    return true;
}

// A job that cannot go into the output folder is set aside in the working folder, so
// that it does not hold up the jobs after it, and is tried again later.
void setAside(const std::string& step1, const std::string& prefix) {
    for (int n = 1; n < 100000; ++n) {
        std::string target = PathIn("Step1-" + std::to_string(n) + ".ps");
        int err = jobfiles::renameNoReplace(step1, target);
        if (err == EEXIST) continue;
        if (!err) state.setAside.push_back(target);
        break;
    }
    reportOutputTrouble(prefix);
}

// One job set aside earlier, handed on once the output folder can take it.
void retrySetAside() {
    while (!state.setAside.empty() && !jobfiles::exists(state.setAside.front()))
        state.setAside.erase(state.setAside.begin());
    if (state.setAside.empty() || !FolderUsable(OutputPrefix())) return;
    std::string path = state.setAside.front();
    jobnames::FoundLine line = jobnames::FindLine(path, "title");
    if (!line.opened) return;
    std::string name = line.found ? jobnames::DeriveJobName(line.text) : "NewPDF.ps";
    std::string prefix;
    if (handOn(path, name, prefix)) state.setAside.erase(state.setAside.begin());
}

// The user the job names in its "%%For:" comment, next to the fact of the file's owner:
// a job that names somebody else is still its owner's (nobody else could take it from
// this user's folder), and the log says that they differ.
bool crossCheckFor(const std::string& path, const std::string& user) {
    jobnames::FoundLine line = jobnames::FindDscComment(path, "%%For:");
    if (!line.opened) return false;
    if (line.found && jobnames::ForValue(line.text).compare(0, user.size(), user) != 0)
        Log("0082 %%For: " + jobnames::ForValue(line.text) + ", Besitzer " + UserName() + ": " + path);
    return true;
}

// PostScript string text: the folder may hold backslashes, parentheses and line ends.
std::string psEscape(const std::string& path) {
    std::string out;
    for (char c : path) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '(':
                out += "\\(";
                break;
            case ')':
                out += "\\)";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

struct Conversion {
    int id;
    std::string file;
};
std::vector<Conversion> g_conversions;

bool conversionDone(const Conversion& c) {
    return c.id == 0 || !jobfiles::exists(c.file) || launcher().exitCode(c.id) != platform::STILL_ACTIVE;
}

}  // namespace

std::string ConverterCommandLine(const std::string& target, bool noAutoConvert) {
    std::string t = !target.empty() && target[0] == '"' ? target : "\"" + target + "\"";
    std::string& conv = state.converterPath;
    if ((conv.empty() || conv[0] != '"') && conv.find(' ') != std::string::npos) conv = "\"" + conv + "\"";
    return conv + " " + t + (noAutoConvert ? "" : " /a");
}

bool IsOwnJob() {
    std::string user = platform::GetEnv("username");
    for (const std::string& path : {PathIn(kJobFile), PathIn(kStep1)}) {
        if (jobfiles::ownerOf(path) == jobfiles::Owner::kNone) continue;
        if (!takeable(path) || !crossCheckFor(path, user)) return false;
    }
    return true;
}

void CheckForJob() {
    PassGuard guard;
    if (!guard.entered) return;
    if (terminalServer() && !IsOwnJob()) return;
    retrySetAside();
    std::string step1 = PathIn(kStep1);
    if (!takeable(PathIn(kJobFile)) && !takeable(step1)) return;
    Log("008  Morvane.ps oder Step1.ps gefunden");
    view().startAnimation();
    view().animate();
    if (!takeOver() || !takeable(step1)) return;

    jobnames::FoundLine line = jobnames::FindLine(step1, "title");
    if (!line.opened) return;
    animateLines(line.linesBefore);
    std::string name = line.found ? jobnames::DeriveJobName(line.text) : "";
    Log("009  Zieldatei = " + name);
    quitIfAsked(name.find(QuitRequest::kWatcherMarker) != std::string::npos, step1);
    if (name.empty()) {
        ui::MsgBox(Texte1::msg(4), ui::vbCritical, Texte1::msg(3));
        jobfiles::removeFile(step1);
        return;
    }
    std::string prefix;
    if (!handOn(step1, name, prefix)) setAside(step1, prefix);
}

void CollectJob() {
    PassGuard guard;
    if (!guard.entered) return;
    FindWorkingDir();
    if (terminalServer() && !IsOwnJob()) return;
    std::string step1 = PathIn(kStep1);
    if (!takeable(PathIn(kJobFile)) && !takeable(step1)) return;
    Log("012  Morvane.ps oder Step1.ps gefunden");
    view().startAnimation();
    view().animate();
    if (!takeOver() || !takeable(step1)) return;

    jobnames::FoundLine line = jobnames::FindLine(step1, "title");
    if (!line.opened) return;
    animateLines(line.linesBefore);
    std::string name = line.found ? jobnames::DeriveCollectName(line.text) : "";
    Log("013  Zieldatei = " + name);
    quitIfAsked(line.found && jobnames::CollectText(line.text) + ".ps" == QuitRequest::kCollectName, step1);
    if (name.empty()) {
        ui::MsgBox(Texte1::msg(4), ui::vbCritical, Texte1::msg(3));
        jobfiles::removeFile(step1);
        return;
    }
    // A number still taken (by a collection being converted, or a file left from an
    // earlier run) is passed over: this collection has numbers of its own.
    for (int attempts = 0; attempts < 100000; ++attempts) {
        std::string target = PathIn(std::to_string(++state.multiDocCount) + ".ps");
        int err = jobfiles::renameNoReplace(step1, target);
        if (!err) {
            state.collected.push_back(target);
            break;
        }
        if (err != EEXIST) return;
    }
    view().stopAnimation();
}

void SwitchMultiDocMode() {
    if (!platform::GetEnv(Settings::kWorkingDir).empty()) {
        std::string dir =
            Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kWorkingDir);
        if (!IsSet(dir)) dir = platform::GetEnv(Settings::kWorkingDir);
        EnterFolder(ExpandEnvRefs(dir));
    }
    if (!state.multiDocMode) {
        state.multiDocMode = true;
        view().startBlinking();
        view().blink();
        view().setMultiDocCaption(true);
        return;
    }
    state.multiDocMode = false;
    view().stopBlinking();
    view().setMultiDocCaption(false);

    // The collection is handed over; one started meanwhile is a new one.
    std::vector<std::string> jobs;
    jobs.swap(state.collected);
    state.multiDocCount = 0;
    jobs.erase(
        std::remove_if(jobs.begin(), jobs.end(), [](const std::string& j) { return !jobfiles::exists(j); }),
        jobs.end());
    if (!jobs.empty()) {
        std::string prefix = OutputPrefix();
        std::string multiDoc = prefix + kMultiDoc;
        // A collection still being converted reads its own "MultiDoc.ps": wait for it.
        ui::waitUntil([] { return std::all_of(g_conversions.begin(), g_conversions.end(), conversionDone); },
                      ui::kForever, 250);
        bool converted = false;
        std::ofstream out(multiDoc, std::ios::binary | std::ios::trunc);
        if (out) {
            for (const std::string& j : jobs) out << "(" << psEscape(j) << ") run" << CRLF;
            out << CRLF;
            out.close();
        }
        if (!out) {
            reportOutputTrouble(prefix);
        } else {
            // converterPath in its current form, then the collection, always with "/a".
            std::string cmd = StartableProgram(state.converterPath) + " \"" + multiDoc + "\" /a";
            Conversion c{launcher().start(cmd, platform::vbNormalFocus), multiDoc};
            g_conversions.push_back(c);
            ui::waitUntil([&] { return conversionDone(c); }, ui::kForever, 250);
            converted = !jobfiles::exists(multiDoc) || (c.id != 0 && launcher().exitCode(c.id) == 0);
            g_conversions.erase(
                std::remove_if(g_conversions.begin(), g_conversions.end(),
                               [&](const Conversion& x) { return x.id == c.id && x.file == c.file; }),
                g_conversions.end());
            if (c.id) launcher().release(c.id);
        }
        if (converted) {
            for (const std::string& j : jobs) jobfiles::removeFile(j);
        } else {
            // No PDF came out: the jobs stay, and the user learns where they are.
            std::string names;
            for (const std::string& j : jobs)
                names += (names.empty() ? "" : ", ") + j.substr(j.rfind('/') + 1);
            std::string folder = jobs.front().substr(0, jobs.front().rfind('/'));
            ui::MsgBox(Texte1::msg(4) + CRLF + CRLF + Texte1::msg(1) + folder + CRLF + names,
                       ui::vbExclamation, Texte1::msg(3));
        }
    }
    view().showNormalIcon();
}

void Tick() {
    RunConversions();
    if (state.multiDocMode) {
        CollectJob();
    } else {
        CheckForJob();
        if (++state.refreshTick >= 30) {
            state.refreshTick = 1;
            view().setTrayIcon(1);
        }
        if (state.refreshTick == 15) view().setTrayIcon(2);
    }
    platform::reapChildren();
}

void PassNow() {
    if (state.multiDocMode)
        CollectJob();
    else
        CheckForJob();
}

}  // namespace MorvaneA1
