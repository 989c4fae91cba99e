/*
 * Turns a button style into the answers its buttons give, and picks from that list both the
 * default answer and the answer for a box closed without a button. MsgBox shows the box through
 * the runtime's backend, then blocks in the runtime's loop until the backend marks its Pending
 * done, and returns that answer.
 */
#include "ui/msgbox.h"

#include <algorithm>

#include "ui/runtime.h"

namespace ui {

namespace {
std::string g_title = "Morvane";
}

const std::string& appTitle() {
    return g_title;
}
void setAppTitle(const std::string& title) {
    g_title = title;
}

std::vector<int> msgBoxAnswers(int buttons) {
    switch (buttons & 7) {
        case vbOKCancel:
            return {vbOK, vbCancel};
        case vbAbortRetryIgnore:
            return {vbAbort, vbRetry, vbIgnore};
        case vbYesNoCancel:
            return {vbYes, vbNo, vbCancel};
        case vbYesNo:
            return {vbYes, vbNo};
        case vbRetryCancel:
            return {vbRetry, vbCancel};
        default:
            return {vbOK};
    }
}

int msgBoxDefaultAnswer(int buttons) {
    auto answers = msgBoxAnswers(buttons);
    // Bits 8 and 9 pick the button: vbYesNo | vbDefaultButton2 (260) gives index 1, No, while
    // vbDefaultButton3 on that box is index 2, past the end, so Yes.
    std::size_t which = static_cast<std::size_t>((buttons >> 8) & 3);
    return which < answers.size() ? answers[which] : answers.front();
}

int msgBoxCloseAnswer(int buttons) {
    auto answers = msgBoxAnswers(buttons);
    // Tried in this order, so a Yes/No/Cancel box closes as Cancel and a Yes/No box as No.
    for (int preferred : {vbCancel, vbNo, vbAbort})
        if (std::find(answers.begin(), answers.end(), preferred) != answers.end()) return preferred;
    return answers.front();
}

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    auto& rt = detail::Runtime::get();
    detail::MsgBoxRequest request{prompt, title.empty() ? appTitle() : title, buttons,
                                  msgBoxDefaultAnswer(buttons)};
    detail::Pending pending;
    pending.answer = request.defaultAnswer;
    rt.backend().openMsgBox(request, pending);
    ++rt.openModalUi;
    // Undoes the modal count on every way out of the loop, exceptions included, and lets the
    // backend drop a box that never answered.
    struct Guard {
        detail::Pending& p;
        int& open;
        ~Guard() {
            --open;
            if (!p.done && p.abandon) p.abandon();
        }
    } guard{pending, rt.openModalUi};
    rt.loop([&] { return pending.done; });
    return pending.answer;
}

}  // namespace ui
