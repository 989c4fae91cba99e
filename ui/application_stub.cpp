#include "application.h"

#include <chrono>
#include <thread>

// Stand-in until the forms runtime lands.
namespace ui {
void DoEvents() {}
void Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace ui
