#pragma once
// A square of pixels to draw small pictures on (button pictures, icons) without any
// painting library; what is not drawn stays transparent.

#include <cstdint>
#include <vector>

#include "ui/picture.h"
#include "ui/types.h"

namespace ui {

class Canvas {
public:
    explicit Canvas(int size) : size_(size), px_(std::size_t(size) * std::size_t(size), 0) {}

    int size() const { return size_; }
    // Corners are inclusive.
    void fill(int x0, int y0, int x1, int y1, Color c);
    void frame(int x0, int y0, int x1, int y1, Color c);
    void line(int x0, int y0, int x1, int y1, Color c);
    void set(int x, int y, Color c);
    Picture picture() const { return Picture::fromPixels(size_, size_, px_); }

private:
    int size_;
    std::vector<std::uint32_t> px_;
};

}  // namespace ui
