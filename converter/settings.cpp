/*
 * Keeps the converter's settings as registry texts under one key and mirrors them in the fields of
 * state. LoadSettings runs at each start: without a version stamp it seeds the registry from the
 * old settings file (ReadIniText, then writeFromIni) or from fixed defaults. It then restamps the
 * version, fills the fields, and calls ResetSettings when a field is still not set. ResetSettings
 * rewrites the defaults and refills the fields through readFields; SaveSettings writes the fields
 * back.
 */
#include "converter/settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "converter/ghostscript.h"
#include "converter/morvane1.h"
#include "platform/env.h"

namespace Morvane1 {

// Ghostscript accepts "#" for "=" in -d and -s switches; the trailing blank lets further switches
// follow directly.
const char* const kDefaultParam =
    "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -dConvertCMYKImagesToRGB#false "
    "-dAutoRotatePages#/PageByPage -dSubsetFonts#true ";

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Seven values are always read, the three flags only on request; LoadSettings passes false and
// reads the flags itself afterwards.
void readFields(bool withOpenpdfAndFlags) {
    state.gswin32c = ReadSetting(Settings::kGswin32c);
    state.Param = ReadSetting(Settings::kParam);
    state.PdfVersion = ReadSetting(Settings::kPdfVersion);
    state.PdfQuality = ReadSetting(Settings::kPdfQuality);
    state.PdfFontRes = ReadSetting(Settings::kPdfFontRes);
    state.PdfImageRes = ReadSetting(Settings::kPdfImageRes);
    state.Openpdf = ReadSetting(Settings::kOpenpdf);
    if (!withOpenpdfAndFlags) return;
    state.NotKillPDF = ReadSetting(Settings::kNotKillPDF);
    state.AutoRun = ReadSetting(Settings::kAutoRun);
    state.DelPs = ReadSetting(Settings::kDelPs);
}

// Most values come from the ini fields, but Openpdf and OutputDisable are written as "0" and DelPs
// as "true" whatever the file said; a key the file lacked is written as an empty text.
void writeFromIni() {
    WriteSetting(Settings::kVersion, Texte1::msg(5));
    WriteSetting(Settings::kGswin32c, state.gswin32c);
    WriteSetting(Settings::kParam, state.Param);
    WriteSetting(Settings::kPdfVersion, state.PdfVersion);
    WriteSetting(Settings::kPdfQuality, state.PdfQuality);
    WriteSetting(Settings::kPdfFontRes, state.PdfFontRes);
    WriteSetting(Settings::kPdfImageRes, state.PdfImageRes);
    WriteSetting(Settings::kOpenpdf, "0");
    WriteSetting(Settings::kOutputDisable, "0");
    WriteSetting(Settings::kNotKillPDF, state.NotKillPDF);
    WriteSetting(Settings::kAutoRun, state.AutoRun);
    WriteSetting(Settings::kDelPs, "true");
}

// Only the Afpl Ghostscript is looked up here; when none is found the value is not set, so
// LoadSettings' later check calls ResetSettings, which also tries Gnu.
void writeFirstStartDefaults() {
    WriteSetting(Settings::kVersion, Texte1::msg(5));
    WriteSetting(Settings::kGswin32c, LookupGhostscript(GsProduct::Afpl));
    WriteSetting(Settings::kParam, kDefaultParam);
    WriteSetting(Settings::kPdfVersion, "1.3");
    WriteSetting(Settings::kPdfQuality, "prepress");
    WriteSetting(Settings::kPdfFontRes, "600");
    WriteSetting(Settings::kPdfImageRes, "600");
    WriteSetting(Settings::kOpenpdf, "0");
    WriteSetting(Settings::kOutputDisable, "0");
    WriteSetting(Settings::kNotKillPDF, "true");
    WriteSetting(Settings::kAutoRun, "false");
    WriteSetting(Settings::kDelPs, "true");
}

}  // namespace

bool IsNotSet(const std::string& value) {
    return value.empty() || value == Registery1::kKeyNotFound;
}

std::string ReadSetting(const std::string& name) {
    return Registery1::ReadRegString(Settings::HKCU, Settings::kSuiteKey, name);
}

bool WriteSetting(const std::string& name, const std::string& value) {
    return Registery1::WriteRegString(Settings::HKCU, Settings::kSuiteKey, name, value);
}

std::string IniPath() {
    return platform::GetEnv("windir") + "/Morvane.ini";
}

// The key is the text before the first blank, lowered; the four flags are stored in lower case,
// other values as written. Unknown keys are ignored and a key given twice keeps its last value.
void ReadIniText(const std::string& text) {
    struct Key {
        const char* name;
        std::string State::*field;
        bool lowerCase;
    };
    static const Key keys[] = {
        {"gswin32c", &State::gswin32c, false},
        {"param", &State::Param, false},
        {"pdfquality", &State::PdfQuality, false},
        {"pdfversion", &State::PdfVersion, false},
        {"pdffontres", &State::PdfFontRes, false},
        {"pdfimageres", &State::PdfImageRes, false},
        {"notkillpdf", &State::NotKillPDF, true},
        {"autorun", &State::AutoRun, true},
        // Read, but the first start writes fixed values for these two.
        {"openpdf", &State::Openpdf, true},
        {"delps", &State::DelPs, true},
    };
    // Lines end at CR LF, LF or CR, as the file was written on Windows.
    std::string line;
    auto take = [&] {
        size_t blank = line.find(' ');
        size_t eq = line.find('=');
        // A line without a blank is no setting; one without "=" has no value to take.
        if (blank == std::string::npos || eq == std::string::npos) return;
        std::string key = lower(line.substr(0, blank));
        // In "PdfQuality = prepress" the "=" is at 11 and the value "prepress" starts at 13; an
        // "=" at the very end gives an empty value.
        std::string value = eq + 2 <= line.size() ? line.substr(eq + 2) : std::string();
        for (const Key& k : keys)
            if (key == k.name) state.*(k.field) = k.lowerCase ? lower(value) : value;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            take();
            line.clear();
            // The LF of a CR LF pair is skipped so the pair ends one line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A last line without a line end still counts.
    if (!line.empty()) take();
}

void LoadSettings() {
    Log("0010 Einstellungen laden:");
    // No version stamp means no settings yet: the old file seeds them when present, fixed defaults
    // otherwise.
    if (IsNotSet(ReadSetting(Settings::kVersion))) {
        Log("0011 Registery Werte nicht gefunden");
        std::string ini = IniPath();
        std::error_code ec;
        if (std::filesystem::is_regular_file(ini, ec)) {
            Log("0012 open Morvane.ini");
            // Cleared first, so a key missing from the file is written empty, found not set after
            // readFields, and ResetSettings then replaces every value, including those the file
            // gave.
            for (auto f :
                 {&State::gswin32c, &State::Param, &State::PdfQuality, &State::PdfVersion, &State::PdfFontRes,
                  &State::PdfImageRes, &State::NotKillPDF, &State::AutoRun, &State::Openpdf, &State::DelPs})
                state.*f = "";
            // Read as bytes so each CR reaches ReadIniText, which splits lines itself.
            std::ifstream in(ini, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            ReadIniText(text.str());
            writeFromIni();
        } else {
            Log("0013 Schreibe Registery Werte neu...");
            writeFirstStartDefaults();
        }
    }

    state.Version = ReadSetting(Settings::kVersion);
    // A stamp from another version resets only Param; state.Version keeps the old stamp read just
    // above.
    if (state.Version != Texte1::msg(5)) {
        WriteSetting(Settings::kParam, kDefaultParam);
        WriteSetting(Settings::kVersion, Texte1::msg(5));
    }

    readFields(false);
    // While OutputDisable is not set, Openpdf is written as "0", the field becomes "false" and
    // Check5 is ticked.
    if (IsNotSet(ReadSetting(Settings::kOutputDisable))) {
        WriteSetting(Settings::kOpenpdf, "0");
        state.Openpdf = "false";
        view().tickCheck5();
    }
    state.NotKillPDF = ReadSetting(Settings::kNotKillPDF);
    state.AutoRun = ReadSetting(Settings::kAutoRun);
    state.DelPs = ReadSetting(Settings::kDelPs);

    // One unset value rewrites all defaults through ResetSettings, which refills the fields except
    // Version, so the remaining checks see the defaults.
    for (auto f : {&State::Version, &State::gswin32c, &State::Param, &State::PdfVersion, &State::PdfQuality,
                   &State::PdfFontRes, &State::PdfImageRes, &State::Openpdf, &State::NotKillPDF,
                   &State::AutoRun, &State::DelPs})
        if (IsNotSet(state.*f)) ResetSettings();

    Log("0015 Version     = " + state.Version);
    Log("0015 Gswin32c    = " + state.gswin32c);
    Log("0015 PdfVersion  = " + state.PdfVersion);
    Log("0015 PdfQuality  = " + state.PdfQuality);
    Log("0015 PdfFontRes  = " + state.PdfFontRes);
    Log("0015 PdfImageRes = " + state.PdfImageRes);
    Log("0015 Openpdf     = " + state.Openpdf);
    Log("0015 NotKillPDF  = " + state.NotKillPDF);
    Log("0015 AutoRun     = " + state.AutoRun);
    Log("0015 DelPs       = " + state.DelPs);
    Log("0015 Param       = " + state.Param);
}

// Unlike the first start, Gnu Ghostscript is tried when Afpl is not found, Openpdf becomes "true",
// and OutputDisable is left as it is.
void ResetSettings() {
    Log("0099 Schreibe Registery Werte neu...");
    WriteSetting(Settings::kVersion, Texte1::msg(5));
    std::string gs = LookupGhostscript(GsProduct::Afpl);
    if (IsNotSet(gs)) gs = LookupGhostscript(GsProduct::Gnu);
    WriteSetting(Settings::kGswin32c, gs);
    WriteSetting(Settings::kParam, kDefaultParam);
    WriteSetting(Settings::kPdfVersion, "1.3");
    WriteSetting(Settings::kPdfQuality, "prepress");
    WriteSetting(Settings::kPdfFontRes, "600");
    WriteSetting(Settings::kPdfImageRes, "600");
    WriteSetting(Settings::kOpenpdf, "true");
    WriteSetting(Settings::kNotKillPDF, "true");
    WriteSetting(Settings::kAutoRun, "false");
    WriteSetting(Settings::kDelPs, "true");
    // The stamp is read back and written again when it did not take.
    if (ReadSetting(Settings::kVersion) != Texte1::msg(5)) WriteSetting(Settings::kVersion, Texte1::msg(5));
    // The field Version keeps what the start read: the stamp rule looks at that.
    readFields(true);
}

void SaveSettings(bool check5Ticked) {
    WriteSetting(Settings::kVersion, Texte1::msg(5));
    WriteSetting(Settings::kGswin32c, state.gswin32c);
    WriteSetting(Settings::kParam, state.Param);
    WriteSetting(Settings::kPdfVersion, state.PdfVersion);
    WriteSetting(Settings::kPdfQuality, state.PdfQuality);
    WriteSetting(Settings::kPdfFontRes, state.PdfFontRes);
    WriteSetting(Settings::kPdfImageRes, state.PdfImageRes);
    WriteSetting(Settings::kOpenpdf, state.Openpdf);
    WriteSetting(Settings::kNotKillPDF, state.NotKillPDF);
    WriteSetting(Settings::kAutoRun, state.AutoRun);
    // DelPs is always saved as "true", whatever the field holds.
    WriteSetting(Settings::kDelPs, "true");
    // OutputDisable is written only when Check5 is unticked, so a stored "1" stays when it is
    // ticked.
    if (!check5Ticked) WriteSetting(Settings::kOutputDisable, "1");
}

}  // namespace Morvane1
