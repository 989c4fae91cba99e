#pragma once
// Message boxes with Visual Basic's constants, so the programs' calls read as they
// always did. The forms runtime shows them (a real dialog with Qt; on a machine
// without a display they go to stderr as "title: text" and take the default button).

#include <string>
#include <vector>

namespace ui {

enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbApplicationModal = 0,
    vbSystemModal = 4096,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7
};

// Shows a message box and returns the button chosen. An empty title shows the
// program's own title (appTitle()).
int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = "");

// The answers of the buttons the style shows, in order, and the answer of its default
// button (vbDefaultButton2 on a two-button box is the second; out of range is the first).
std::vector<int> msgBoxAnswers(int buttons);
int msgBoxDefaultAnswer(int buttons);
// The answer of a box closed without a button (its close box, Alt+F4, Escape): Cancel
// where it has one, the only button of a one-button box; Windows refuses to close a
// Yes/No or Abort/Retry/Ignore box that way, so here it takes the answer that changes
// nothing: No, or Abort.
int msgBoxCloseAnswer(int buttons);

// The program's own title (Visual Basic's App.Title), set by each program's main.
const std::string& appTitle();
void setAppTitle(const std::string& title);

}  // namespace ui
