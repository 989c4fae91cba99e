#pragma once
// A host that records what the launcher would show and start, and starts nothing.

#include <string>
#include <vector>

#include "mvmailer/host.h"

namespace mailtest {

struct Started {
    std::vector<std::string> argv;
    bool wait;
};

struct Box {
    std::string prompt;
    int buttons;
    std::string title;
    bool operator==(const Box&) const = default;
};

class RecordingHost : public mvmailer::Host {
public:
    RecordingHost() { mvmailer::setHost(this); }
    ~RecordingHost() override { mvmailer::setHost(nullptr); }

    int messageBox(const std::string& prompt, int buttons, const std::string& title) override {
        boxes.push_back({prompt, buttons, title});
        return 1;
    }
    mvmailer::Launch start(const std::vector<std::string>& argv, bool wait) override {
        started.push_back({argv, wait});
        mvmailer::Launch l;
        l.started = startable;
        // A waited-for start reports exitCode, an unwaited start reports 0, and an unstartable one
        // reports -1 with an error.
        l.exitCode = startable && wait ? exitCode : startable ? 0 : -1;
        if (!startable) l.error = "not started";
        return l;
    }

    std::vector<Started> started;
    std::vector<Box> boxes;
    bool startable = true;
    int exitCode = 0;  // of every program waited for
};

}  // namespace mailtest
