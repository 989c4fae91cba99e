/*
 * Keeps the converter's one State and what surrounds it: a debug log that Log writes only while
 * state.debugOn, a 24-bit random sequence, the two ways to end through ui::End, and the registered
 * options view. resetState closes the log first, then puts all of these back to their starting
 * values.
 */
#include "converter/morvane1.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/debug_log.h"
#include "common/texte1.h"
#include "platform/env.h"
#include "ui/application.h"
#include "ui/form.h"

#ifndef MORVANE_VERSION_TEXT
#define MORVANE_VERSION_TEXT "0.0.0"
#endif

namespace Morvane1 {

State state;

namespace {

DebugLogFile g_log;
std::string g_logError;

// The generator's state; 0x50000 is where an unseeded generator starts.
std::uint32_t g_rnd = 0x50000;

OptionsView g_nullView;
OptionsView* g_view = &g_nullView;

}  // namespace

void resetState() {
    CloseDebugLog();
    state = State{};
    g_rnd = 0x50000;
    g_view = &g_nullView;
}

std::string DebugLogPath() {
    return platform::logDir() + "/Morvane.log";
}

bool OpenDebugLog() {
    bool ok = g_log.open(DebugLogPath());
    g_logError = g_log.error();
    return ok;
}

std::string DebugLogError() {
    return g_logError;
}

void CloseDebugLog() {
    g_log.close();
}

void Log(const std::string& line) {
    if (state.debugOn) g_log.write(line);
}

std::string VersionLine() {
    return Texte1::msg(5) + " Morvane Version " + MORVANE_VERSION_TEXT;
}

double Rnd() {
    // Only the low 24 bits are kept, so dividing by 16777216 keeps every result in [0, 1).
    g_rnd = (g_rnd * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return double(g_rnd) / 16777216.0;
}

void QuitWithCode(int code) {
    ui::End(code);
}

void EndProgram() {
    ui::End(kExitOk);
}

void BringToFront(ui::Form& window) {
    if (state.commandLine == "/v") return;
    window.setTopMost(true);
    window.setTopMost(false);
}

OptionsView& view() {
    return *g_view;
}

void setView(OptionsView* window) {
    // A null pointer brings back the do-nothing view, so view() always has a window to call.
    g_view = window ? window : &g_nullView;
}

}  // namespace Morvane1
