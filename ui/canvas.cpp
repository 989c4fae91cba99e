/*
 * Draws filled rectangles, outlines and lines on the square canvas, every pixel going through set,
 * which drops anything outside the square; corners are inclusive, so fill(0,0,1,1) sets four
 * pixels.
 */
#include "ui/canvas.h"

#include <cstdlib>

namespace ui {

void Canvas::fill(int x0, int y0, int x1, int y1, Color c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) set(x, y, c);
}

void Canvas::frame(int x0, int y0, int x1, int y1, Color c) {
    line(x0, y0, x1, y0, c);
    line(x0, y1, x1, y1, c);
    line(x0, y0, x0, y1, c);
    line(x1, y0, x1, y1, c);
}

void Canvas::line(int x0, int y0, int x1, int y1, Color c) {
    // Integer Bresenham: dy is negated so err = dx + dy steps both axes; from 0,0 to 3,1 it sets
    // 0,0, 1,0, 2,1 and 3,1.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Canvas::set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
    // The 0xFF alpha byte makes drawn pixels opaque; pixels never set keep 0 and stay transparent.
    px_[std::size_t(y * size_ + x)] = 0xFF000000u | (std::uint32_t(redOf(c)) << 16) |
                                      (std::uint32_t(greenOf(c)) << 8) | std::uint32_t(blueOf(c));
}

}  // namespace ui
