#pragma once
// The joiner's pictures, drawn in code: the five picture buttons and the window's icon.

#include "ui/picture.h"

namespace mvjoin {

ui::Picture AddPicture();     // a page with a green plus
ui::Picture UpPicture();      // a blue arrow up
ui::Picture RemovePicture();  // a red cross
ui::Picture DownPicture();    // a blue arrow down
ui::Picture SavePicture();    // a floppy disk
ui::Picture JoinIcon();       // pages stacked into one PDF

}  // namespace mvjoin
