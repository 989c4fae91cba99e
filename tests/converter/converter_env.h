#pragma once
// A fresh converter process for one test: a private world (TempEnv), the converter's
// state as at start, English texts, and no Ghostscript unless the test registers one.

#include <filesystem>
#include <string>

#include "common/registery1.h"
#include "common/settings_layout.h"
#include "common/texte1.h"
#include "converter/ghostscript.h"
#include "converter/morvane1.h"
#include "temp_env.h"

namespace convtest {

// What the stand-in Ghostscript below writes: a file that ends as a PDF ends.
inline const std::string kFakePdf = "%PDF-1.4 fake\nstartxref\n0\n%%EOF\n";

class ConverterEnv {
public:
    explicit ConverterEnv(int language = 2) {
        // The platform registers the distribution's Ghostscript when it finds one; a
        // test that wants it says so with useRealGhostscript().
        env.set("MORVANE_GS", (env.root() / "no-gs").string());
        Morvane1::resetState();
        Texte1::language = language;
        Texte1::FillMessageTable();
        // The real drive search reads whole disks; here it finds what a test says.
        driveHit().clear();
        Morvane1::setDriveSearch([](const std::string&) { return driveHit(); });
    }
    ~ConverterEnv() {
        Morvane1::resetState();
        Morvane1::setDriveSearch(nullptr);
    }

    // What the drive search finds ("" nothing).
    static std::string& driveHit() {
        static std::string hit;
        return hit;
    }

    void useRealGhostscript() { env.set("MORVANE_GS", std::nullopt); }

    // A fake Ghostscript registered as the installers did: GS_DLL in `dir`, and an
    // executable "gswin32c" there unless `withProgram` is false.
    std::filesystem::path registerGhostscript(const std::string& productKey, const std::string& version,
                                              const std::filesystem::path& dir, bool withProgram = true,
                                              const std::string& dllName = "gsdll32.dll") {
        Registery1::WriteRegString("HKLM", productKey + "\\" + version, "GS_DLL", (dir / dllName).string());
        if (withProgram) {
            testsupport::writeFile(dir / "gswin32c", "#!/bin/sh\nexit 0\n");
            std::filesystem::permissions(dir / "gswin32c", std::filesystem::perms::owner_all);
        }
        return dir / "gswin32c.exe";
    }

    // A stand-in Ghostscript: writes a small PDF to its -sOutputFile#, or, by
    // FAKE_GS_MODE, an empty file ("empty"), a partial one and exit 1 ("partial"),
    // nothing and exit 1 ("fail"). Its arguments go to args.txt beside it, one a line.
    // With FAKE_GS_PAGES set, it reports that many pages made, as the header does; with
    // FAKE_GS_TAKE, another program writes that file while it runs.
    // Returns the path as the registry names it.
    std::string installFakeGhostscript() {
        std::filesystem::path dir = env.root() / "fake-gs/bin";
        testsupport::writeFile(
            dir / "gswin32c",
            "#!/bin/sh\n"
            "out=\n"
            "for a in \"$@\"; do case \"$a\" in -sOutputFile#*) out=\"${a#-sOutputFile#}\";;\n"
            "  --permit-file-write=*) [ -n \"$FAKE_GS_PAGES\" ] && echo \"$FAKE_GS_PAGES\" > \"${a#*=}\";; esac; done\n"
            "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
            "[ -n \"$FAKE_GS_TAKE\" ] && printf other > \"$FAKE_GS_TAKE\"\n"
            "case \"${FAKE_GS_MODE:-ok}\" in\n"
            "  ok) printf '%%PDF-1.4 fake\\nstartxref\\n0\\n%%%%EOF\\n' > \"$out\"; exit 0;;\n"
            "  empty) : > \"$out\"; exit 0;;\n"
            "  partial) printf '%%PDF' > \"$out\"; exit 1;;\n"
            "  *) exit 1;;\n"
            "esac\n");
        std::filesystem::permissions(dir / "gswin32c", std::filesystem::perms::owner_all);
        return (dir / "gswin32c.exe").string();
    }
    std::string fakeGhostscriptArgs() const {
        return testsupport::readFile(env.root() / "fake-gs/bin/args.txt");
    }

    // The settings fields as a first start leaves them, with the given Ghostscript.
    void defaultSettings(const std::string& gs) {
        auto& s = Morvane1::state;
        s.gswin32c = gs;
        s.Param =
            "-q -dSAFER -dNOPAUSE -dBATCH -sDEVICE#pdfwrite -dConvertCMYKImagesToRGB#false "
            "-dAutoRotatePages#/PageByPage -dSubsetFonts#true ";
        s.PdfQuality = "prepress";
        s.PdfVersion = "1.3";
        s.PdfFontRes = "600";
        s.PdfImageRes = "600";
        s.Openpdf = "0";
        s.NotKillPDF = "true";
        s.AutoRun = "false";
        s.DelPs = "true";
    }

    std::string reg(const std::string& name) const {
        return Registery1::ReadRegString("HKCU", Settings::kSuiteKey, name);
    }
    void setReg(const std::string& name, const std::string& value) const {
        Registery1::WriteRegString("HKCU", Settings::kSuiteKey, name, value);
    }

    void debugOn() {
        Morvane1::state.debugOn = true;
        Morvane1::OpenDebugLog();
    }
    std::string log() const { return testsupport::readFile(Morvane1::DebugLogPath()); }

    testsupport::TempEnv env;
};

}  // namespace convtest
