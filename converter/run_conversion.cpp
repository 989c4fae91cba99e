#include "converter/run_conversion.h"

#include <algorithm>
#include <cctype>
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

bool inputExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec) && !fs::is_directory(path, ec);
}

// A failed run leaves no half-written PDF behind. Only a run that started touched the
// file; when Ghostscript never ran, whatever has that name is not ours.
[[noreturn]] void failNoPdf(int ghostscriptExitCode) {
    if (ghostscriptExitCode != -1) {
        std::error_code ec;
        fs::remove(state.outputFile, ec);
    }
    Log("023 Fehler: Kein PDF erstellt.");
    ui::MsgBox(Texte1::msg(7), ui::vbExclamation, Texte1::msg(5));
    QuitWithCode(kExitNoPdf);
}

}  // namespace

bool PdfWasMade(int ghostscriptExitCode, const std::string& path) {
    std::error_code ec;
    return ghostscriptExitCode == 0 && fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

void RunConversion() {
    using Texte1::msg;
    const std::string& c = state.commandLine;
    Log("020 Parameter zusammenbauen:");

    if (c.empty()) {
        ui::MsgBox(msg(8), ui::vbInformation, msg(5));
        Log("027 Reguläres Ende");
        EndProgram();
    }

    if (isQuietForm(c)) {
        QuietNames q = QuietFormNames(c);
        if (!q.ok) {
            Log("020 Outputfile fehlt (kein .pdf im Aufruf)");
            EndProgram();
        }
        state.outputFile = q.output;
        ConvertFile(q.input, q.output);
        EndProgram();
    }

    if (isMergeForm(c, true)) {
        MergeNames m = MergeFormNames(c);
        state.outputFile = m.output;
        if (!m.ok) failNoPdf(-1);
        int code = ConvertFile(m.inputList, m.output);
        if (!PdfWasMade(code, state.outputFile)) failNoPdf(code);
        Finish();
        return;
    }

    std::string input = SingleInputName(c);
    state.outputFile = OutputNameFor(StripQuotes(input));
    if (state.NotKillPDF == "true") state.outputFile = NumberedOutputName(state.outputFile);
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
    int code = ConvertFile(input, state.outputFile);
    if (!PdfWasMade(code, state.outputFile)) failNoPdf(code);
    if (lower(state.DelPs) == "true") {
        Log("024 Lösche Inputfile");
        std::error_code ec;
        fs::remove(input, ec);
    }
    view().setLabel1(msg(58) + "\r\n" + state.outputFile + msg(73));
    Finish();
}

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
    for (int i = 0; i < 300; ++i) {
        ui::Sleep(100);
        ui::DoEvents();
    }
    Log("026 Reguläres Ende");
    EndProgram();
}

}  // namespace Morvane1
