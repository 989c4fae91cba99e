/*
 * Writes the box to stderr as "title: text", using the program's title when none is given, and
 * answers at once with the default button from a table indexed by style and default-button bits;
 * styles 6 and 7 answer OK.
 */
#include "msgbox.h"

#include <cstdio>

// Stand-in until the forms runtime lands: the unattended behaviour only.
namespace ui {
namespace {
std::string g_title = "Morvane";
}
const std::string& appTitle() { return g_title; }
void setAppTitle(const std::string& title) { g_title = title; }

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    std::fprintf(stderr, "%s: %s\n", (title.empty() ? g_title : title).c_str(), prompt.c_str());
    int kind = buttons & 7;
    int def = (buttons >> 8) & 3;
    static const int answers[6][3] = {{vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel},
                                      {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel},
                                      {vbYes, vbNo, vbNo},          {vbRetry, vbCancel, vbCancel}};
    return kind < 6 ? answers[kind][def] : vbOK;
}
}  // namespace ui
