#pragma once
// The converter's settings: registry texts under HKCU "software\quarn\morvane",
// mirrored by the fields of Morvane1::state, created on the first start (from the
// old settings file when there is one), repaired when a value is missing, stamped
// with the program's version, and saved from the options window.

#include <string>

namespace Morvane1 {

// The leading part of the Ghostscript command line, with its trailing blank. It runs
// Ghostscript in SAFER mode: a PostScript file (a mail attachment opened by a double
// click, say) must not be able to read, write or delete the user's files.
extern const char* const kDefaultParam;

// A registry text that counts as not set: empty, or the missing-key sentinel.
bool IsNotSet(const std::string& value);

std::string ReadSetting(const std::string& name);
bool WriteSetting(const std::string& name, const std::string& value);

// The old settings file: the `windir` folder followed by "/Morvane.ini".
std::string IniPath();

// Fills the fields from the old settings file's text, as a first start does.
// Lines "key = value"; keys without regard to letter case; other lines ignored.
void ReadIniText(const std::string& text);

// At every start: creates or repairs the settings and fills the fields. May tick
// Check5 of the options window (through view()).
void LoadSettings();

// Writes every default again (OutputDisable excepted) and reloads the fields.
void ResetSettings();

// The save button: writes the fields, DelPs = "true", and OutputDisable = "1" when
// the output window is not chosen. Ending the program in "config" mode is the
// window's part.
void SaveSettings(bool check5Ticked);

}  // namespace Morvane1
