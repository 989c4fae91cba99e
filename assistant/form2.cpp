/*
 * Builds the settings dialog, gives every button, flag and check box its handler, and on load
 * fills the texts from the message table and the stored settings. Each folder row stores its value
 * either for the current user, or for all users after a write test on the machine-wide settings.
 * The all-users write also clears the user's own value, and each change asks for confirmation
 * first. The warning panel hides, and takes out of the tab order, the rows beneath it until it is
 * dismissed. A change of language reloads every caption here and in the owner's menu.
 */
#include "assistant/form2.h"

#include <chrono>
#include <ctime>

#include "assistant/form1.h"
#include "assistant/morvane_a1.h"
#include "assistant/pictures.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "platform/env.h"

namespace MorvaneA1 {

namespace {

const std::string CRLF = "\r\n";
// The limit for the user name field, counted in characters rather than bytes.
constexpr int kMaxUserChars = 40;

std::string reg(const char* hive, const char* name) {
    return Registery1::ReadRegString(hive, Settings::kSuiteKey, name);
}
void setReg(const char* hive, const char* name, const std::string& value) {
    Registery1::WriteRegString(hive, Settings::kSuiteKey, name, value);
}

// A lone "/" is kept so that the root folder stays a path; for example "/a//" becomes "/a".
std::string withoutTrailingSeparators(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

int charCount(const std::string& s) {
    int n = 0;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "ä", which takes two
    // bytes, counts once.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Cuts just before the lead byte of the character numbered count, counting from 0, so a multi-byte
// character is never split. For "aäb" with count 2, the loop breaks at byte 3 and "aä" is
// returned. A shorter string is returned whole.
std::string firstChars(const std::string& s, int count) {
    std::size_t i = 0;
    for (int n = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == count) break;
    }
    return s.substr(0, i);
}

}  // namespace

Form2::Form2(Form1* owner) : ui::Form("Form2"), owner_(owner) {
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setStartUpPosition(ui::vbStartUpScreen);
    // 7470 x 6165 twips as the outer size would cut "&OK" (Command5, 5640 to 6015) to its
    // top ten pixels; the window keeps that width and is made tall enough to show it.
    Move(0, 0, 7470, 6165 + frameHeight());

    Frame1.setBorderStyle(0);
    Label4.setForeColor(ui::RGB(192, 0, 0));
    Label4.setFont(ui::Font{"MS Sans Serif", 9.75, true});
    for (ui::Line* l : {&Line3, &Line4}) {
        l->setBorderColor(ui::RGB(255, 0, 0));
        l->setBorderWidth(10);
    }
    struct FlagBox {
        ui::PictureBox* box;
        int language;
        const char* tip;
    };
    // Each flag passes its own language number. The copy lang is captured because f is a temporary
    // of the loop.
    for (const FlagBox& f : {FlagBox{&Picture1, 1, "German"}, FlagBox{&Picture3, 2, "English"},
                             FlagBox{&Picture4, 3, "Italian"}, FlagBox{&Picture5, 4, "Dutch"}}) {
        f.box->setPicture(pictures::flag(f.language));
        f.box->setBorderStyle(0);
        f.box->setMousePointer(ui::vbCustom);
        f.box->setToolTipText(f.tip);
        int lang = f.language;
        f.box->onClick = [this, lang] { ChooseLanguage(lang); };
    }
    // The dialog opens with the warning panel over the rows.
    ShowPanel(true);

    onLoad = [this] { LoadSettings(); };

    Command9.onClick = [this] { ShowPanel(false); };
    Command8.onClick = [this] { ui::Unload(*this); };
    Command5.onClick = [this] {
        // OK stores the user name field before closing, even when it was not changed.
        setReg(Settings::HKCU, Settings::kPsFor, Text3.Text());
        ui::Unload(*this);
    };
    Command11.onClick = [this] {
        // The reset button takes the login name from the environment and stores it at once.
        Text3.setText(platform::GetEnv("username"));
        setReg(Settings::HKCU, Settings::kPsFor, Text3.Text());
    };

    Command1.onClick = [this] {
        // The confirmation shows the user-level value stored now; cancelling stores nothing.
        if (!Confirm(reg(Settings::HKCU, Settings::kWorkingDir), Text1.Text())) return;
        setReg(Settings::HKCU, Settings::kWorkingDir, Text1.Text());
        state.workingDir = Text1.Text();
        ui::MsgBox(Texte1::Message79(state.workingDir), ui::vbInformation);
    };
    Command2.onClick = [this] {
        // The rights test comes first, so a user without machine-wide write access never sees the
        // confirmation. The user's own value is cleared after the all-users write.
        if (!RightsTest() || !Confirm(reg(Settings::HKLM, Settings::kWorkingDir), Text1.Text())) return;
        setReg(Settings::HKLM, Settings::kWorkingDir, Text1.Text());
        setReg(Settings::HKCU, Settings::kWorkingDir, "");
        state.workingDir = Text1.Text();
        ui::MsgBox(Texte1::Message79(state.workingDir), ui::vbInformation);
    };
    Command6.onClick = [this] {
        // Both levels are cleared, FindWorkingDir decides the folder anew, and the field shows its
        // result.
        setReg(Settings::HKCU, Settings::kWorkingDir, "");
        setReg(Settings::HKLM, Settings::kWorkingDir, "");
        FindWorkingDir();
        Text1.setText(state.workingDir);
        ui::MsgBox(Texte1::Message79(state.workingDir), ui::vbInformation);
    };
    Command3.onClick = [this] {
        if (!Confirm(reg(Settings::HKCU, Settings::kOutputDir), Text2.Text())) return;
        setReg(Settings::HKCU, Settings::kOutputDir, Text2.Text());
        // Only the shown value follows here; no state field is set and no message is shown.
        shownOutputDir = Text2.Text();
    };
    Command4.onClick = [this] {
        if (!RightsTest() || !Confirm(reg(Settings::HKLM, Settings::kOutputDir), Text2.Text())) return;
        setReg(Settings::HKLM, Settings::kOutputDir, Text2.Text());
        setReg(Settings::HKCU, Settings::kOutputDir, "");
        shownOutputDir = Text2.Text();
    };
    Command7.onClick = [this] {
        setReg(Settings::HKCU, Settings::kOutputDir, "");
        setReg(Settings::HKLM, Settings::kOutputDir, "");
        // (Windows beeped here; the forms runtime has no bell.)
        shownOutputDir = OutputPrefix(false);
        // At most one trailing "/" is dropped here, while LoadSettings strips all of them from the
        // field.
        if (!shownOutputDir.empty() && shownOutputDir.back() == '/') shownOutputDir.pop_back();
        Text2.setText(shownOutputDir);
    };

    Text3.onChange = [this] {
        // Below the limit nothing happens. At exactly 40 characters only the caret moves to the
        // end, and above it the text is first cut to its first 40 characters.
        if (charCount(Text3.Text()) < kMaxUserChars) return;
        if (charCount(Text3.Text()) > kMaxUserChars) Text3.setText(firstChars(Text3.Text(), kMaxUserChars));
        Text3.setSelStart(kMaxUserChars);
    };

    Check1.onClick = [this] {
        // Turning debug on stores "1" and opens the log for appending, so an existing log is kept.
        if (Check1.Value() == ui::vbChecked) {
            setReg(Settings::HKCU, Settings::kDebug, "1");
            state.debugOn = true;
            ui::MsgBox(Texte1::msg(78), ui::vbInformation);
            if (!OpenDebugLogKeep()) {
                // As at start: no log this time; Debug keeps "1" for the next start.
                state.debugOn = false;
                return;
            }
            Log(VersionLine());
            Log(OsLine());
            Log("900  Debug start");
        } else {
            setReg(Settings::HKCU, Settings::kDebug, "0");
            state.debugOn = false;
            CloseDebugLog();
        }
    };
    Check2.onClick = [this] {
        setReg(Settings::HKCU, Settings::kNoAutoConvert, Check2.Value() == ui::vbChecked ? "1" : "0");
    };
}

void Form2::ShowPanel(bool shown) {
    // The rows under the panel are hidden with it, so that nothing of them shows through
    // or can be reached while the panel is up, whatever the desktop paints.
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             &Label1, &Text1, &Command2, &Command1, &Command6, &Line1, &Label2, &Text2, &Command4, &Command3,
             &Command7, &Label6, &Text3, &Command11})
        c->setVisible(!shown);
    // Dismissing the panel puts the folder rows into the tab order.
    for (ui::Control* c : std::initializer_list<ui::Control*>{&Text1, &Text2, &Command1, &Command2, &Command3,
                                                              &Command4, &Command6, &Command7})
        c->setTabStop(!shown);
    Frame1.setVisible(shown);
}

void Form2::LoadSettings() {
    using Texte1::msg;
    Label1.setCaption(msg(82));
    Command2.setCaption(msg(86));
    Command1.setCaption(msg(87));
    Command6.setCaption(msg(103));
    Label2.setCaption(msg(83));
    Command4.setCaption(msg(86));
    Command3.setCaption(msg(87));
    Command7.setCaption(msg(103));
    Label6.setCaption(msg(119));
    Command11.setCaption(msg(103));
    Label3.setCaption(msg(84));
    Check1.setCaption(msg(85));
    Label5.setCaption(msg(69));
    Check2.setCaption(msg(70));
    Label5.setToolTipText(msg(120));
    Check2.setToolTipText(msg(120));
    // The OK caption is the same in every language.
    Command5.setCaption("&OK");
    Label4.setCaption(msg(63));
    Command9.setCaption(msg(62));

    std::string user = reg(Settings::HKCU, Settings::kPsFor);
    // When no user name is stored, the login name from the environment is shown.
    Text3.setText(IsSet(user) ? user : platform::GetEnv("username"));
    setCaption(msg(88) + " " + msg(5));
    Text1.setText(state.workingDir);
    shownOutputDir = OutputPrefix(false);
    Text2.setText(shownOutputDir);

    // The trimming reads the fields back after pending events have run, so it works on what the
    // text boxes hold.
    ui::DoEvents();
    Text2.setText(withoutTrailingSeparators(Text2.Text()));
    Text1.setText(withoutTrailingSeparators(Text1.Text()));

    // The boxes are only ever checked here, never cleared; otherwise their values come from the
    // user's clicks.
    if (state.debugOn) Check1.setValue(ui::vbChecked);
    if (reg(Settings::HKCU, Settings::kNoAutoConvert) == "1") Check2.setValue(ui::vbChecked);
}

bool Form2::RightsTest() {
    // The time of day as HH:MM:SS is written to the machine-wide default value and read back; a
    // different value means that the write did not take effect.
    std::time_t now = std::chrono::system_clock::to_time_t(ui::Now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    std::string before = reg(Settings::HKLM, Settings::kDefaultValue);
    setReg(Settings::HKLM, Settings::kDefaultValue, stamp);
    if (reg(Settings::HKLM, Settings::kDefaultValue) != stamp) {
        ui::MsgBox(Texte1::msg(104), ui::vbExclamation);
        return false;
    }
    // Only after a successful test is the earlier value put back.
    setReg(Settings::HKLM, Settings::kDefaultValue, before);
    return true;
}

bool Form2::Confirm(const std::string& storedValue, const std::string& newValue) {
    // An unset stored value is shown as message 80. For example, stored "/srv/a" and new "/srv/b"
    // give "/srv/a -> /srv/b", two line breaks, then message 118.
    std::string text = (IsSet(storedValue) ? storedValue : Texte1::msg(80)) + " -> " + newValue + CRLF +
                       CRLF + Texte1::msg(118);
    // Cancel is the default button, so pressing Enter alone does not confirm.
    return ui::MsgBox(text, ui::vbOKCancel + ui::vbExclamation + ui::vbDefaultButton2) == ui::vbOK;
}

void Form2::ChooseLanguage(int language) {
    // The language is switched first, so that LoadSettings and the owner's menu read the new
    // texts.
    Texte1::ChangeLanguage(language, Settings::kLanguage);
    Texte1::SetManualLetter();
    LoadSettings();
    // The pair leaves the panel up, whatever its state before, so a change of language brings the
    // warning back over the rows.
    ShowPanel(false);
    ShowPanel(true);
    // The owner is null for a dialog made without one, and then no menu is updated.
    if (owner_) owner_->SetMenuCaptions();
}

}  // namespace MorvaneA1
