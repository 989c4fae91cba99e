// The converters the watcher starts: at most a few at once, the rest waiting in the
// order they were handed on, and a record of them that outlives the assistant
// (handed_on.h).
//
// Each converter runs Ghostscript, and a burst of print jobs once started one of each per
// job at the same moment: the machine ran out of memory and every conversion took as long
// as all of them together. A job waits at most until one of the running conversions is
// over: a converter's end wakes the event loop at once (the watcher's tick notices the
// rest, a converter that is through with its job but still shows a window).

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "assistant/handed_on.h"
#include "assistant/job_files.h"
#include "assistant/morvane_a1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "platform/process.h"
#include "ui/application.h"

namespace MorvaneA1 {

namespace {

// The running converters' ends, as descriptors the event loop wakes on.
struct EndWatch {
    int fd;
    std::unique_ptr<ui::DescriptorWatch> watch;
    explicit EndWatch(int id) : fd(launcher().endDescriptor(id)) {
        if (fd >= 0) watch = std::make_unique<ui::DescriptorWatch>(fd, [] { RunConversions(); });
    }
    ~EndWatch() {
        watch.reset();
        if (fd >= 0) ::close(fd);
    }
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;
};
std::map<int, std::unique_ptr<EndWatch>> g_ends;
bool g_running = false;

int limit() {
    return state.conversionLimit > 0 ? state.conversionLimit : handedon::DefaultLimit();
}

void save() {
    std::vector<handedon::Record> records;
    for (const HandedOnJob& j : state.handedOn) records.push_back({j.path, j.since, j.pid});
    if (!handedon::Save(records)) Log("0114 Auftragsliste nicht geschrieben: " + handedon::RecordPath());
}

// The jobs an earlier run handed on and did not see through: each one whose PostScript is
// still this user's file and from which no complete PDF was made since. A converter of
// that run still at work on one is waited for, not started a second time.
void loadEarlierRun() {
    if (state.handedOnLoaded) return;
    state.handedOnLoaded = true;
    std::vector<handedon::Record> earlier = handedon::Load();
    if (earlier.empty()) return;
    for (const handedon::Record& r : earlier) {
        if (jobfiles::ownerOf(r.path) != jobfiles::Owner::kMine) continue;
        if (handedon::PdfMadeSince(r.path, r.since)) continue;
        bool known = std::any_of(state.handedOn.begin(), state.handedOn.end(),
                                 [&](const HandedOnJob& j) { return j.path == r.path; });
        if (known) continue;
        HandedOnJob j{r.path, r.since};
        if (handedon::ConverterStillRuns(r.pid, r.path)) {
            j.started = true;
            j.pid = r.pid;
        }
        Log("0111 Wieder aufgenommen: " + r.path);
        state.handedOn.push_back(j);
    }
    save();
}

// A running conversion is over when its converter has ended, or when the converter is
// through with the job (it deleted it, or its PDF is complete) and only waits for its
// user in a window.
bool sweep() {
    bool changed = false;
    for (auto it = state.handedOn.begin(); it != state.handedOn.end();) {
        HandedOnJob& j = *it;
        if (!j.started) {
            ++it;
            continue;
        }
        bool ended = j.id ? launcher().exitCode(j.id) != platform::STILL_ACTIVE
                          : !handedon::ConverterStillRuns(j.pid, j.path);
        bool through = !jobfiles::exists(j.path) || handedon::PdfMadeSince(j.path, j.since);
        if (!ended && !through) {
            ++it;
            continue;
        }
        changed = true;
        if (j.id) {
            g_ends.erase(j.id);
            launcher().release(j.id);
        } else if (!through) {
            // An earlier run's converter ended without a PDF; whether it failed or was
            // killed cannot be told, so the job is converted once more here.
            j.started = false;
            j.pid = 0;
            ++it;
            continue;
        }
        it = state.handedOn.erase(it);
    }
    return changed;
}

bool startWaiting() {
    bool changed = false;
    int running = static_cast<int>(std::count_if(state.handedOn.begin(), state.handedOn.end(),
                                                 [](const HandedOnJob& j) { return j.started; }));
    for (auto it = state.handedOn.begin(); it != state.handedOn.end() && running < limit();) {
        HandedOnJob& j = *it;
        if (j.started) {
            ++it;
            continue;
        }
        changed = true;
        // Gone meanwhile (the user took it away): nothing to convert.
        if (!jobfiles::exists(j.path)) {
            it = state.handedOn.erase(it);
            continue;
        }
        bool noAuto =
            Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, Settings::kNoAutoConvert) == "1";
        int id = launcher().start(ConverterCommandLine(j.path, noAuto), platform::vbNormalFocus);
        if (!id) {
            // A converter that cannot be started leaves the job in the output folder.
            Log("0113 Konverter nicht gestartet: " + j.path);
            it = state.handedOn.erase(it);
            continue;
        }
        j.started = true;
        j.id = id;
        j.pid = id;
        g_ends[id] = std::make_unique<EndWatch>(id);
        ++running;
        ++it;
    }
    return changed;
}

}  // namespace

void RecordHandOn(const std::string& path) {
    loadEarlierRun();
    state.handedOn.push_back(HandedOnJob{path, handedon::Now()});
    save();
}

void ForgetHandOn(const std::string& path) {
    auto it = std::find_if(state.handedOn.rbegin(), state.handedOn.rend(),
                           [&](const HandedOnJob& j) { return j.path == path && !j.started; });
    if (it == state.handedOn.rend()) return;
    state.handedOn.erase(std::next(it).base());
    save();
}

void ForgetConversionWatches() {
    g_ends.clear();
}

void RunConversions() {
    // A converter's end may wake this while a pass is in it (a message box lets events run).
    if (g_running) return;
    g_running = true;
    struct Done {
        ~Done() { g_running = false; }
    } done;
    loadEarlierRun();
    if (state.handedOn.empty()) return;
    bool changed = sweep();
    if (startWaiting()) changed = true;
    if (changed) save();
    auto waiting = std::count_if(state.handedOn.begin(), state.handedOn.end(),
                                 [](const HandedOnJob& j) { return !j.started; });
    if (waiting && changed) Log("0112 Warten auf einen Konverter: " + std::to_string(waiting) + " Auftraege");
}

}  // namespace MorvaneA1
