#pragma once
// Setup's pictures, drawn in code: the four language flags, the product logo, the program
// icon, and the picture of the port dialog that MakePort1 points at.

#include "ui/picture.h"

namespace SetupPictures {

// 1 German, 2 English, 3 Italian, 4 Dutch; 32 x 32 pixels.
ui::Picture Flag(int language);
// 80 x 79 pixels.
ui::Picture Logo();
// 32 x 32 pixels.
ui::Picture ProgramIcon();
// 327 x 93 pixels: the port dialog with its input field around pixel (80, 72).
ui::Picture PortDialog();

}  // namespace SetupPictures
