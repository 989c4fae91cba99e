/*
 * Draws Setup's pictures pixel by pixel into a Canvas, a row-major vector of ARGB values that
 * ui::Picture::fromPixels turns into a picture. Flags come from bands or unionFlag, which both
 * fill a 30 x 20 area framed in grey inside a 32 x 32 canvas. The logo and the program icon start
 * from page and add red and grey bars, and the port-dialog picture is built from bevels, fills and
 * the small bitmap font. Logo, ProgramIcon and PortDialog are drawn on their first call and kept
 * in function statics; flags are drawn anew on each call.
 */
#include "setup/pictures.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace SetupPictures {

namespace {

using Argb = std::uint32_t;

// kClear has alpha 0, so pixels left at it, like the cut-away page corner, are transparent.
constexpr Argb kClear = 0x00000000;
constexpr Argb kBlack = 0xFF000000;
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kGrey = 0xFFC0C0C0;
constexpr Argb kDarkGrey = 0xFF808080;
constexpr Argb kPdfRed = 0xFFC8102E;

class Canvas {
public:
    // Pixel (x, y) is entry y * w + x, so (3, 2) of a 32-wide canvas is entry 67.
    Canvas(int w, int h, Argb fill = kClear) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), fill) {}
    void set(int x, int y, Argb c) {
        // Writes outside the canvas are dropped, so the shapes below may overrun the edges.
        if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<std::size_t>(y * w_ + x)] = c;
    }
    void fill(int x, int y, int w, int h, Argb c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) set(i, j, c);
    }
    void frame(int x, int y, int w, int h, Argb c) {
        fill(x, y, w, 1, c);
        fill(x, y + h - 1, w, 1, c);
        fill(x, y, 1, h, c);
        fill(x + w - 1, y, 1, h, c);
    }
    // A sunken or raised edge in the classic desktop's grey.
    void bevel(int x, int y, int w, int h, bool sunken) {
        // Raised puts white on top and left and dark grey on bottom and right; sunken swaps them.
        // The dark edges are drawn last, so they own the top-right and bottom-left corners.
        Argb light = sunken ? kDarkGrey : kWhite, dark = sunken ? kWhite : kDarkGrey;
        fill(x, y, w, 1, light);
        fill(x, y, 1, h, light);
        fill(x, y + h - 1, w, 1, dark);
        fill(x + w - 1, y, 1, h, dark);
    }
    void text(int x, int y, const std::string& s, Argb c, int scale = 1);
    ui::Picture picture() const { return ui::Picture::fromPixels(w_, h_, px_); }

private:
    int w_, h_;
    std::vector<Argb> px_;
};

// A 5 x 7 pixel font with the letters the pictures need.
const std::map<char, std::vector<const char*>>& glyphs() {
    static const std::map<char, std::vector<const char*>> g = {
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
        {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
        {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."}},
        {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
        {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
        {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
        {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
        {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
        {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
        {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    };
    return g;
}

void Canvas::text(int x, int y, const std::string& s, Argb c, int scale) {
    for (char ch : s) {
        auto it = glyphs().find(ch);
        if (it != glyphs().end()) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (it->second[static_cast<std::size_t>(row)][col] == '#')
                        fill(x + col * scale, y + row * scale, scale, scale, c);
        }
        // Each character advances 6 * scale pixels, 5 for the glyph and 1 for the gap. A character
        // without a glyph, such as the space, draws nothing but still advances. At scale 2, "PDF"
        // spans 34 pixels.
        x += 6 * scale;
    }
}

// Horizontal bands of a 30 x 20 flag placed in the middle of a 32 x 32 picture.
ui::Picture bands(const std::vector<Argb>& colours, bool vertical) {
    Canvas c(32, 32);
    const int x0 = 1, y0 = 6, w = 30, h = 20;
    // Each band runs from i * w / n to (i + 1) * w / n in integer steps, so the sizes add up to
    // the whole; three horizontal bands of 20 rows get 6, 7 and 7 rows.
    int n = static_cast<int>(colours.size());
    for (int i = 0; i < n; ++i) {
        if (vertical)
            c.fill(x0 + i * w / n, y0, (i + 1) * w / n - i * w / n, h, colours[static_cast<std::size_t>(i)]);
        else
            c.fill(x0, y0 + i * h / n, w, (i + 1) * h / n - i * h / n, colours[static_cast<std::size_t>(i)]);
    }
    // The frame sits one pixel outside the bands, at (0, 5) with size 32 x 22, which leaves five
    // clear rows above and below.
    c.frame(x0 - 1, y0 - 1, w + 2, h + 2, kDarkGrey);
    return c.picture();
}

ui::Picture unionFlag() {
    Canvas c(32, 32);
    const int x0 = 1, y0 = 6, w = 30, h = 20;
    const Argb blue = 0xFF00247D, red = 0xFFCF142B;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // u and v are the pixel centre scaled to 0..1; d1 and d2 measure its distance from the
            // two diagonals, and cx and cy its distance from the centre lines.
            double u = (x + 0.5) / w, v = (y + 0.5) / h;
            double d1 = std::fabs(v - u), d2 = std::fabs(v - (1 - u));
            double cx = std::fabs(x + 0.5 - w / 2.0), cy = std::fabs(y + 0.5 - h / 2.0);
            // Later tests override earlier ones, so the layers stack as blue, white diagonals, red
            // diagonals, white cross and red cross. With w = 30, the white vertical band covers
            // columns 12 to 17 and its red core covers columns 13 to 16.
            Argb col = blue;
            if (d1 < 0.11 || d2 < 0.11) col = kWhite;
            if (d1 < 0.04 || d2 < 0.04) col = red;
            if (cx < 3.5 || cy < 3.5) col = kWhite;
            if (cx < 2 || cy < 2) col = red;
            c.set(x0 + x, y0 + y, col);
        }
    }
    c.frame(x0 - 1, y0 - 1, w + 2, h + 2, kDarkGrey);
    return c.picture();
}

// A page with its top right corner folded over, drawn at (x, y) with the size.
void page(Canvas& c, int x, int y, int w, int h, int fold) {
    c.fill(x, y, w, h, kWhite);
    c.frame(x, y, w, h, kBlack);
    const int fx = x + w - 1 - fold;  // the left edge of the corner square
    // The corner square spans fold + 1 pixels each way from (fx, y). It is drawn after the frame,
    // so its cleared triangle removes the frame's corner too. For the logo, fx is 53 and the
    // square covers columns 53 to 65.
    for (int r = 0; r <= fold; ++r) {
        for (int k = 0; k <= fold; ++k) {
            if (k > r)
                c.set(fx + k, y + r, kClear);  // cut away above the fold
            else if (k == r)
                c.set(fx + k, y + r, kBlack);  // the fold
            else
                c.set(fx + k, y + r, kGrey);  // the flap
        }
    }
    // These two lines are the flap's left and bottom edges, which close the grey triangle below
    // the fold.
    c.fill(fx, y, 1, fold + 1, kBlack);
    c.fill(fx, y + fold, fold + 1, 1, kBlack);
}

}  // namespace

ui::Picture Flag(int language) {
    switch (language) {
        case 1:
            return bands({kBlack, 0xFFDD0000, 0xFFFFCE00}, false);
        case 3:
            return bands({0xFF009246, kWhite, 0xFFCE2B37}, true);
        case 4:
            return bands({0xFFAE1C28, kWhite, 0xFF21468B}, false);
        // Every number but 1, 3 and 4, including 2, gets unionFlag.
        default:
            return unionFlag();
    }
}

ui::Picture Logo() {
    static const ui::Picture p = [] {
        Canvas c(80, 79);
        page(c, 12, 3, 54, 72, 12);
        for (int i = 0; i < 3; ++i) c.fill(20, 22 + i * 5, 36 - (i == 2 ? 12 : 0), 2, kGrey);
        // The red band stops inside the page's black frame, which lies at columns 12 and 65.
        c.fill(13, 38, 52, 20, kPdfRed);
        c.text(22, 41, "PDF", kWhite, 2);
        for (int i = 0; i < 2; ++i) c.fill(20, 63 + i * 5, 38 - i * 14, 2, kGrey);
        return c.picture();
    }();
    return p;
}

ui::Picture ProgramIcon() {
    static const ui::Picture p = [] {
        Canvas c(32, 32);
        page(c, 5, 1, 22, 30, 6);
        c.fill(6, 13, 20, 7, kPdfRed);
        for (int i = 0; i < 2; ++i) c.fill(9, 6 + i * 3, 11, 1, kGrey);
        for (int i = 0; i < 2; ++i) c.fill(9, 23 + i * 3, 14 - i * 5, 1, kGrey);
        return c.picture();
    }();
    return p;
}

ui::Picture PortDialog() {
    static const ui::Picture p = [] {
        Canvas c(327, 93, kGrey);
        c.bevel(0, 0, 327, 93, false);
        c.fill(3, 3, 321, 16, 0xFF0A246A);
        c.text(7, 7, "Port Name", kWhite);
        c.text(12, 30, "Enter a port name:", kBlack);
        // The input field the arrow points at.
        c.fill(12, 62, 220, 20, kWhite);
        c.bevel(12, 62, 220, 20, true);
        c.fill(16, 66, 1, 12, kBlack);
        for (int i = 0; i < 2; ++i) {
            int top = 26 + i * 30;
            c.bevel(246, top, 70, 22, false);
            // Both texts centre on x 280, the middle of the buttons at 246..315: "OK" is 11 pixels
            // wide from 275, and "Cancel" is 35 wide from 263.
            c.text(i == 0 ? 275 : 263, top + 8, i == 0 ? "OK" : "Cancel", kBlack);
        }
        return c.picture();
    }();
    return p;
}

}  // namespace SetupPictures
