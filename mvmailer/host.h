#pragma once
// What the mail launcher asks of its surroundings: message boxes and starting
// programs. Everything goes through one Host so that tests can watch the launcher
// without a desktop and without starting a mail program.

#include <string>
#include <vector>

namespace mvmailer {

struct Launch {
    bool started = false;
    int exitCode = -1;  // when waited for: the program's code, 128 + signal when killed
    std::string error;  // why it did not start
};

class Host {
public:
    virtual ~Host() = default;
    // ui::MsgBox.
    virtual int messageBox(const std::string& prompt, int buttons, const std::string& title);
    // startProgram() below.
    virtual Launch start(const std::vector<std::string>& argv, bool wait);
};

// The host in use; setHost(nullptr) brings the real one back.
Host& host();
void setHost(Host* replacement);

// Starts argv[0] (found by findProgram) with the other items as its arguments,
// without a shell, so no text in them is ever interpreted. wait: until the program
// has ended. Not waited for, the program runs on its own in a new session, and
// nothing of it is left for us to collect.
Launch startProgram(const std::vector<std::string>& argv, bool wait);

// The path of an executable program: a name with a "/" as it is, a bare name in
// the first absolute PATH folder that has it; "" when there is none.
std::string findProgram(const std::string& name);

}  // namespace mvmailer
