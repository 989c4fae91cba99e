#include "setup/form2.h"

#include <fstream>
#include <sstream>

#include "common/os_version1.h"
#include "common/texte1.h"
#include "platform/env.h"
#include "setup/m_setup1.h"
#include "setup/pictures.h"

namespace mSetup1 {

namespace {}  // namespace

std::string form2::InstructionFileName() {
    return std::string(OS_Version1::IsNtFamily() ? "DruckNT" : "Druck95") + Texte1::manualLetter + ".txt";
}

form2::form2() : ui::Form("form2") {
    setBorderStyle(ui::vbSizable);
    setMinButton(false);
    setMaxButton(false);
    setIcon(SetupPictures::ProgramIcon());
    Move(0, 450, 5340, 6885);
    Text1.setMultiLine(true);
    Text1.setScrollBars(ui::vbVertical);
    Text1.setFontName("Arial");
    Text1.setFontSize(9.75);

    onLoad = [this] {
        Log("005 Manuelle Druckerinstallation anzeigen");
        setCaption(Texte1::msg(71));
        // At the right edge of the screen, above every other window, so the user can
        // follow it while working in the printer settings.
        setLeft(ui::Screen::Width() - Width());
        setTopMost(true);
        std::ifstream in(SourceFile(InstructionFileName()), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        Text1.setText(text.str().empty() ? std::string(kNoInstructions) : text.str());
    };
    // A size the text box cannot take (the window made very small) is ignored.
    onResize = [this] {
        Text1.setWidth(ScaleWidth() - 200);
        Text1.setHeight(ScaleHeight() - 200);
    };
}

}  // namespace mSetup1
