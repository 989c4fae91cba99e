/*
 * Output1 is the window shown after a conversion, and it works on the PDF named by
 * state.outputFile. Its buttons mail the PDF through the registered mail launcher, move it to a
 * folder chosen in a save dialog, open it through the shell, or end the program. Mailing, a
 * finished move and closing the window each end the process with code 0. MoveFile renames and
 * falls back to copying across file systems, and each of the four button pictures is drawn in code
 * once.
 */
#include "converter/output1.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ui/canvas.h"
#include "common/cmdlg1.h"
#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "common/win_func1.h"
#include "converter/ghostscript.h"
#include "converter/morvane1.h"
#include "converter/settings.h"
#include "platform/process.h"

namespace Morvane1 {

namespace fs = std::filesystem;
using Texte1::msg;

namespace {

// Splits at either kind of slash, so both C:\a\b.pdf and /a/b.pdf give "b.pdf"; a name without one
// comes back whole.
std::string fileNamePart(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// What the user reads when filing away fails: the window's own texts are fixed, and
// the message table has no sentence for this.
std::string moveFailedText(const std::string& from, const std::string& to, const std::string& reason) {
    static const char* const sentence[] = {
        "The PDF file could not be moved.",
        "Die PDF Datei konnte nicht verschoben werden.",
        "The PDF file could not be moved.",
        "Impossibile spostare il file PDF.",
        "Het PDF bestand kon niet worden verplaatst.",
    };
    // Languages 1 to 4 pick their own sentence; any other value falls back to entry 0.
    int lang = Texte1::language >= 1 && Texte1::language <= 4 ? Texte1::language : 0;
    return std::string(sentence[lang]) + "\r\n\r\n" + from + "\r\n->\r\n" + to + "\r\n\r\n" + reason;
}


constexpr ui::Color kInk = ui::RGB(64, 64, 64);

}  // namespace

ui::Picture MailPicture() {
    // Drawn on the first call into a 32-pixel canvas and kept in a function-local static, so later
    // calls draw nothing; the other three pictures work the same way.
    static const ui::Picture p = [] {
        ui::Canvas c(32);
        c.fill(3, 8, 28, 24, ui::RGB(255, 255, 250));
        c.frame(3, 8, 28, 24, kInk);
        c.line(3, 8, 15, 18, kInk);
        c.line(28, 8, 16, 18, kInk);
        c.line(3, 24, 12, 15, kInk);
        c.line(28, 24, 19, 15, kInk);
        c.fill(22, 10, 26, 13, ui::RGB(200, 40, 40));
        return c.picture();
    }();
    return p;
}

ui::Picture FolderPicture() {
    static const ui::Picture p = [] {
        ui::Canvas c(32);
        c.fill(3, 6, 12, 9, ui::RGB(214, 160, 40));
        c.frame(3, 6, 12, 9, ui::RGB(140, 96, 20));
        c.fill(3, 9, 28, 25, ui::RGB(214, 160, 40));
        c.fill(5, 12, 28, 25, ui::RGB(248, 204, 90));
        c.frame(3, 9, 28, 25, ui::RGB(140, 96, 20));
        c.line(5, 12, 28, 12, ui::RGB(140, 96, 20));
        return c.picture();
    }();
    return p;
}

ui::Picture DocumentPicture() {
    static const ui::Picture p = [] {
        ui::Canvas c(32);
        c.fill(7, 3, 24, 28, ui::vbWhite);
        c.line(7, 3, 19, 3, kInk);
        c.line(7, 3, 7, 28, kInk);
        c.line(7, 28, 24, 28, kInk);
        c.line(24, 8, 24, 28, kInk);
        c.line(19, 3, 24, 8, kInk);
        c.line(19, 3, 19, 8, kInk);
        c.line(19, 8, 24, 8, kInk);
        for (int y = 11; y <= 17; y += 3) c.line(10, y, 21, y, ui::RGB(150, 150, 150));
        c.fill(10, 21, 21, 25, ui::RGB(200, 30, 30));
        return c.picture();
    }();
    return p;
}

ui::Picture ExitPicture() {
    static const ui::Picture p = [] {
        ui::Canvas c(32);
        c.fill(5, 3, 17, 28, ui::RGB(150, 100, 60));
        c.frame(5, 3, 17, 28, ui::RGB(90, 60, 30));
        c.fill(14, 15, 15, 16, ui::RGB(240, 210, 80));
        c.fill(13, 14, 26, 17, ui::RGB(40, 150, 60));
        for (int i = 0; i < 6; ++i) c.line(26 - i, 10 + i, 26 - i, 21 - i, ui::RGB(40, 150, 60));
        c.fill(27, 15, 28, 16, ui::RGB(40, 150, 60));
        return c.picture();
    }();
    return p;
}

std::string MoveFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return "";
    // Only a cross-device failure is worth a copy; any other error is returned with the file still
    // in place.
    if (ec != std::errc::cross_device_link) return ec.message();
    // Another file system: copy, then remove the original; a half copy goes again.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(to, ignored);
        return ec.message();
    }
    fs::remove(from, ec);
    return "";
}

Output1::Output1() : ui::Form("Output1") {
    setBorderStyle(ui::vbFixedSingle);
    setMinButton(false);
    setMaxButton(false);
    // The window's size as its client area, so the buttons are seen whole.
    setClientSize(7455, 2535);
    Label2.setFontSize(9.75);
    Label1.setFontSize(9.75);
    Label1.setFontBold(true);
    const std::pair<ui::CommandButton*, ui::Picture> buttons[] = {{&cmdEmail, MailPicture()},
                                                                  {&cmdSave, FolderPicture()},
                                                                  {&cmdDesktop, DocumentPicture()},
                                                                  {&Command1, ExitPicture()}};
    for (auto& [button, picture] : buttons) {
        button->setStyle(ui::vbButtonGraphical);
        button->setPicture(picture);
    }

    cmdEmail.onClick = [this] { mail(); };
    cmdSave.onClick = [this] { fileAway(); };
    cmdDesktop.onClick = [] { WinFunc1::ShellOpen(state.outputFile, 1, "open"); };
    Command1.onClick = [] { EndProgram(); };
    onLoad = [this] { Form_Load(); };
    onUnload = [](int&) { EndProgram(); };
}

void Output1::Form_Load() {
    Label1.setCaption(msg(123));
    setCaption(msg(5));
    Label2.setCaption(fileNamePart(state.outputFile) + " " + msg(73));
    // Centred across the screen, with the top edge at the screen height divided by 3.1, a little
    // above a third of the way down.
    Move(ui::Screen::Width() / 2 - Width() / 2, ui::Screen::Height() / 3.1);
    Show();
    // DoEvents lets the shown window paint before it is brought to the front.
    ui::DoEvents();
    BringToFront(*this);
}

void Output1::mail() {
    std::string mailer = Registery1::ReadRegString(Settings::HKLM, Settings::kSuiteKey, Settings::kMvmailer);
    // With no mail launcher registered, the user is told and the window stays open, so another
    // choice can be made.
    if (IsNotSet(mailer)) {
        ui::MsgBox("Internet Explorer 6 wird für diese Aktion benötigt!", ui::vbCritical, msg(5));
        return;
    }
    // Hidden first because RunAndWait blocks until the launcher ends; the PDF path is always
    // quoted, the launcher's only when needed.
    Hide();
    int code = RunAndWait(QuoteIfNeeded(mailer) + " " + platform::quoteArgumentAlways(state.outputFile),
                          platform::vbNormalFocus);
    // The PDF goes only when the launcher reports the mail handed over, with the mail
    // program holding the attachment or a copy of its own; otherwise it stays.
    if (code == 0) {
        std::error_code ec;
        fs::remove(state.outputFile, ec);
    } else {
        Log("040 Mail nicht übergeben (Exitcode " + std::to_string(code) +
            "), PDF bleibt: " + state.outputFile);
    }
    EndProgram();
}

void Output1::fileAway() {
    std::string proposed = fileNamePart(state.outputFile);
    std::string lastDir = ReadSetting(Settings::kOutputLastDir);
    // A folder that was never stored reads as kKeyNotFound and becomes an empty start folder for
    // the dialog.
    if (lastDir == Registery1::kKeyNotFound) lastDir.clear();
    std::string chosen = CMDLG1::SaveFileDialog("Morvane File|*.pdf", "", lastDir, proposed);
    // A cancelled dialog leaves the window open and writes nothing.
    if (chosen.empty()) return;
    size_t slash = chosen.find_last_of("/\\");
    // The chosen folder is remembered for next time; a bare file name keeps the folder stored
    // before.
    WriteSetting(Settings::kOutputLastDir, slash == std::string::npos ? lastDir : chosen.substr(0, slash));

    // Here the file system tells names apart by letter case: the PDF's own path is the
    // same file, not the same letters.
    std::error_code ec;
    bool samePath = chosen == state.outputFile;
    // fs::equivalent catches a different spelling of the PDF's own path; its error, as for a
    // target that does not exist, counts as not the same file.
    bool sameFile = !samePath && fs::equivalent(chosen, state.outputFile, ec) && !ec;
    // An identical path needs no move, and the program just ends.
    if (!samePath) {
        // Anything already under the chosen name, even a dangling link, is removed. While it is
        // still there, the last four characters are replaced by a digit from 1 to 9 from Rnd plus
        // ".pdf", so "report.pdf" becomes "report7.pdf", then "report73.pdf".
        if (!sameFile && fs::exists(fs::symlink_status(chosen, ec))) {
            fs::remove(chosen, ec);
            while (fs::exists(fs::symlink_status(chosen, ec)))
                chosen = chosen.substr(0, chosen.size() >= 4 ? chosen.size() - 4 : 0) +
                         std::to_string(int(9 * Rnd()) + 1) + ".pdf";
        }
        std::string failure = MoveFile(state.outputFile, chosen);
        // On failure the PDF stays where it was and the window stays open, so the user can pick
        // another place.
        if (!failure.empty()) {
            Log("041 PDF nicht verschoben: " + state.outputFile + " -> " + chosen + ": " + failure);
            ui::MsgBox(moveFailedText(state.outputFile, chosen, failure), ui::vbExclamation, msg(5));
            return;
        }
    }
    EndProgram();
}

}  // namespace Morvane1
