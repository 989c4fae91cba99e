#pragma once
// The application object: what Visual Basic's App, Screen and global statements gave
// the programs. The forms runtime implements these for both backends.

#include <cstdint>

namespace ui {

// Lets pending window events, timers and scripted desktop actions run.
void DoEvents();

// Waits the given milliseconds. On the headless backend the virtual clock advances
// at once; the Qt backend keeps the window alive while it waits.
void Sleep(std::uint32_t milliseconds);

}  // namespace ui
