#include "setup/form3.h"

#include <filesystem>

#include "common/texte1.h"
#include "setup/m_setup1.h"
#include "setup/pictures.h"

namespace mSetup1 {

Form3::Form3() : ui::Form("Form3") {
    setBorderStyle(ui::vbFixedSingle);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpScreen);
    // 4080 x 4335 twips as the client area: as the outer size the OK button would be
    // cut off under the caption.
    setClientSize(4080, 4335);
    setIcon(SetupPictures::ProgramIcon());

    onLoad = [this] {
        Log("021 Verzeichniswechsel (Form3)");
        setCaption(Texte1::msg(108));
        // The folder list starts at the current directory, as it does each time the
        // chooser is loaded.
        std::error_code ec;
        Dir1.setPath(std::filesystem::current_path(ec).string());
        Drive1.refreshDrives();
    };
    // A drive that cannot be read changes nothing.
    Drive1.onChange = [this] { Dir1.setPath(Drive1.Drive()); };
    Command1.onClick = [this] {
        state.chosenDir = Dir1.List(Dir1.ListIndex());
        ui::Unload(*this);
    };
}

}  // namespace mSetup1
