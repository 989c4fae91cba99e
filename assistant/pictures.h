#pragma once
// The assistant's pictures, drawn in code: the tray icon (normal, the nine frames of the
// job animation, the two pictures of multi-document mode) at 16 by 16 pixels in the 16
// colours of the old desktop, and the four language flags of the settings window at 32
// by 32.

#include "ui/picture.h"

namespace pictures {

// A page with a red band: the assistant is waiting for print jobs.
ui::Picture normalIcon();
// The band fills with green from the left, one ninth per frame (0..8).
ui::Picture animationFrame(int frame);
// Two pages, the front one's band red (0) or yellow (1).
ui::Picture blinkPicture(int which);
// 1 German, 2 English, 3 Italian, 4 Dutch.
ui::Picture flag(int language);

}  // namespace pictures
