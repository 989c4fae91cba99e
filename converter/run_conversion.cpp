/*
 * Runs one conversion from the stored command line, trying three forms in order: the quiet form,
 * the merge form, then a single input file. Each form finds its names, sets state.outputFile and
 * calls ConvertFile. A failure goes through failNoPdf, which logs, shows a message and quits with
 * kExitNoPdf; the quiet form only logs. A made PDF leads to Finish, which uses state.outputFile.
 */
#include "converter/run_conversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "common/settings_layout.h"
#include "common/texte1.h"
#include "common/win_func1.h"
#include "converter/command_line.h"
#include "converter/ghostscript.h"
#include "converter/morvane1.h"
#include "converter/settings.h"
#include "ui/application.h"
#include "ui/msgbox.h"

namespace Morvane1 {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A folder counts as missing, and so does an empty name.
bool inputExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec) && !fs::is_directory(path, ec);
}

// What the user is told when no PDF came out: message 7 only when Ghostscript itself
// failed; the other causes name what went wrong and where.
std::string failureText(const ConvertResult& r, const std::string& input) {
    using Texte1::msg;
    // NoPage and CutOff share message 154; NotStarted and every outcome not listed fall to message
    // 7.
    switch (r.outcome) {
        case ConvertOutcome::DiskFull:
            return msg(152) + r.folder;
        case ConvertOutcome::NotPostScript:
            return msg(153) + input;
        case ConvertOutcome::NoPage:
        case ConvertOutcome::CutOff:
            return msg(154) + input;
        case ConvertOutcome::CannotWrite:
            return msg(155) + r.folder + " (" + std::strerror(r.error) + ")";
        default:
            return msg(7);
    }
}

// NotStarted gets its own reason in the log, though the user still sees message 7 for it.
const char* failureLog(ConvertOutcome outcome) {
    switch (outcome) {
        case ConvertOutcome::DiskFull:
            return "023 Grund: Datenträger voll";
        case ConvertOutcome::NotPostScript:
            return "023 Grund: Input ist weder PostScript noch PDF";
        case ConvertOutcome::NoPage:
            return "023 Grund: Input ist leer oder erzeugt keine Seite";
        case ConvertOutcome::CutOff:
            return "023 Grund: Input ist abgeschnitten";
        case ConvertOutcome::CannotWrite:
            return "023 Grund: PDF kann im Ordner nicht geschrieben werden";
        case ConvertOutcome::NotStarted:
            return "023 Grund: gswin32c startet nicht";
        default:
            return "023 Grund: gswin32c meldet einen Fehler";
    }
}

// The run removed its own unfinished file; a file under the PDF's name is never
// touched, since it is not this run's.
[[noreturn]] void failNoPdf(const ConvertResult& r, const std::string& input = "") {
    Log("023 Fehler: Kein PDF erstellt.");
    Log(failureLog(r.outcome));
    ui::MsgBox(failureText(r, input), ui::vbExclamation, Texte1::msg(5));
    QuitWithCode(kExitNoPdf);
}

}  // namespace

void RunConversion() {
    using Texte1::msg;
    const std::string& c = state.commandLine;
    Log("020 Parameter zusammenbauen:");

    if (c.empty()) {
        ui::MsgBox(msg(8), ui::vbInformation, msg(5));
        Log("027 Reguläres Ende");
        EndProgram();
    }

    // The quiet form shows no message box: a missing .pdf name or a failed run is only logged
    // before the end.
    if (isQuietForm(c)) {
        QuietNames q = QuietFormNames(c);
        if (!q.ok) {
            Log("020 Outputfile fehlt (kein .pdf im Aufruf)");
            EndProgram();
        }
        state.outputFile = q.output;
        ConvertResult r = ConvertFile(q.input, q.output);
        if (!r.made()) Log(failureLog(r.outcome));
        EndProgram();
    }

    if (isMergeForm(c, true)) {
        MergeNames m = MergeFormNames(c);
        state.outputFile = m.output;
        // Names the merge form cannot supply are reported as NotStarted, so the user gets message
        // 7; state.outputFile is already set.
        if (!m.ok) {
            ConvertResult nothing;
            nothing.outcome = ConvertOutcome::NotStarted;
            failNoPdf(nothing);
        }
        ConvertResult r = ConvertFile(m.inputList, m.output);
        if (!r.made()) failNoPdf(r);
        Finish();
        return;
    }

    // The output name comes from the unquoted input; with NotKillPDF exactly "true" (letter case
    // counts here) it is numbered before the run.
    std::string input = SingleInputName(c);
    state.outputFile = OutputNameFor(StripQuotes(input));
    if (state.NotKillPDF == "true") state.outputFile = NumberedOutputName(state.outputFile);
    // The label is set and pending events are handled before the conversion starts, so the name is
    // on screen first.
    view().setLabel1(msg(57) + state.outputFile);
    ui::DoEvents();
    input = StripQuotes(input);
    Log("020 Inputfile = " + input);
    Log("020 Outputfile = " + state.outputFile);
    if (!inputExists(input)) {
        ui::MsgBox(input + " " + msg(64) + "\r\n\r\n" + msg(7), ui::vbExclamation, msg(5));
        Log("021 InputFile war nicht vorhanden!");
        QuitWithCode(kExitInputMissing);
    }
    // Replacing is off under the same NotKillPDF rule, and keep names the input, so a PDF whose
    // name matches the input never overwrites it.
    Placement placement;
    placement.replace = state.NotKillPDF != "true";
    placement.keep = input;
    ConvertResult r = ConvertFile(input, state.outputFile, placement);
    if (!r.made()) failNoPdf(r, input);
    if (r.pdf != state.outputFile) {
        // Taken meanwhile (by another conversion), or the input's own name.
        state.outputFile = r.pdf;
        Log("020 Outputfile = " + state.outputFile);
    }
    // DelPs is compared without regard to letter case; the input is removed only after a PDF was
    // placed, and a failed removal is ignored.
    if (lower(state.DelPs) == "true") {
        Log("024 Lösche Inputfile");
        std::error_code ec;
        fs::remove(input, ec);
    }
    view().setLabel1(msg(58) + "\r\n" + state.outputFile + msg(73));
    Finish();
}

// Any OutputDisable but "1", unset included, shows the output window and returns to the caller.
void Finish() {
    if (ReadSetting(Settings::kOutputDisable) != "1") {
        view().showOutputWindow();
        return;
    }
    if (lower(state.Openpdf) == "true") {
        Log("025 öffne Outputfile");
        WinFunc1::ShellOpen(state.outputFile, 1, "open");
        EndProgram();
    }
    // 300 rounds of 100 ms: about 30 seconds with the finished text shown and events still
    // handled.
    for (int i = 0; i < 300; ++i) {
        ui::Sleep(100);
        ui::DoEvents();
    }
    Log("026 Reguläres Ende");
    EndProgram();
}

}  // namespace Morvane1
