/*
 * Draws the joiner's button pictures and window icon in code, from filled rectangles, lines and
 * single pixels on a square canvas. A private Canvas subclass adds two shapes: a page with a
 * folded top-right corner, and an arrow that can be mirrored vertically. Each public function
 * draws its picture in a function-local static on its first call. Every later call returns that
 * same picture.
 */
#include "mvjoin/pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/canvas.h"
#include "ui/types.h"

namespace mvjoin {

namespace {

// The shared canvas with the two shapes the joiner's pictures are made of.
class Canvas : public ui::Canvas {
public:
    using ui::Canvas::Canvas;

    // A page with a folded corner, its top left at (x, y).
    void page(int x, int y, int w, int h, ui::Color paper, ui::Color ink) {
        // The folded corner is a square of side w / 3, so for w = 12 it is 4. The two fills cover
        // the page without that square. The loop then fills the square's lower-left triangle
        // column by column, so its upper-right half stays background.
        int fold = w / 3;
        fill(x, y, x + w - 1 - fold, y + h - 1, paper);
        fill(x, y + fold, x + w - 1, y + h - 1, paper);
        for (int i = 0; i < fold; ++i) line(x + w - fold + i, y + i, x + w - fold + i, y + fold, paper);
        // The outline runs along the page's edges around the corner, then draws the fold's
        // diagonal and the flap's two inner edges.
        line(x, y, x + w - 1 - fold, y, ink);
        line(x, y, x, y + h - 1, ink);
        line(x, y + h - 1, x + w - 1, y + h - 1, ink);
        line(x + w - 1, y + fold, x + w - 1, y + h - 1, ink);
        line(x + w - 1 - fold, y, x + w - 1, y + fold, ink);
        line(x + w - 1 - fold, y, x + w - 1 - fold, y + fold, ink);
        line(x + w - 1 - fold, y + fold, x + w - 1, y + fold, ink);
    }
    // An arrow pointing up (dir -1) or down (dir 1) in a 20-pixel square.
    void arrow(int dir, ui::Color body, ui::Color edge) {
        // Y keeps rows as they are for an up arrow and mirrors them, row y becoming 19 - y, for a
        // down arrow.
        auto Y = [dir](int y) { return dir < 0 ? y : 19 - y; };
        for (int y = 2; y <= 10; ++y) {
            // The head widens by 7/8 pixel a row. half is 0 at row 2 and 7 at row 10, where the
            // head spans x 3 to 16, with edge pixels at both ends of each row.
            int half = (y - 2) * 7 / 8;
            line(10 - half, Y(y), 9 + half, Y(y), body);
            set(10 - half, Y(y), edge);
            set(9 + half, Y(y), edge);
        }
        // The base edge reaches one pixel beyond the head on each side, from x 2 to 17.
        line(2, Y(10), 17, Y(10), edge);
        // min and max keep the stem rectangle's corners in order once Y has mirrored the rows.
        fill(7, std::min(Y(11), Y(17)), 12, std::max(Y(11), Y(17)), body);
        line(7, Y(11), 7, Y(17), edge);
        line(12, Y(11), 12, Y(17), edge);
        line(7, Y(17), 12, Y(17), edge);
        // Repaints the middle of the base edge in the body colour, so the stem opens into the
        // head.
        fill(8, Y(10), 11, Y(10), body);
    }
};

constexpr ui::Color kInk = ui::RGB(64, 64, 64);
constexpr ui::Color kPaper = ui::RGB(255, 255, 255);
constexpr ui::Color kBlue = ui::RGB(40, 100, 210);
constexpr ui::Color kDarkBlue = ui::RGB(20, 50, 130);
constexpr ui::Color kPdfRed = ui::RGB(200, 30, 30);

}  // namespace

ui::Picture AddPicture() {
    static const ui::Picture p = [] {
        Canvas c(20);
        c.page(2, 1, 12, 16, kPaper, kInk);
        for (int y = 7; y <= 11; y += 2) c.line(4, y, 9, y, ui::RGB(160, 160, 160));
        constexpr ui::Color green = ui::RGB(20, 150, 40), dark = ui::RGB(10, 90, 20);
        // The dark rectangles are one pixel larger all round than the green ones drawn over them,
        // which gives the plus a dark border.
        c.fill(13, 9, 16, 19, dark);
        c.fill(10, 12, 19, 15, dark);
        c.fill(14, 10, 15, 18, green);
        c.fill(11, 13, 18, 14, green);
        return c.picture();
    }();
    return p;
}

ui::Picture UpPicture() {
    static const ui::Picture p = [] {
        Canvas c(20);
        c.arrow(-1, kBlue, kDarkBlue);
        return c.picture();
    }();
    return p;
}

ui::Picture DownPicture() {
    static const ui::Picture p = [] {
        Canvas c(20);
        c.arrow(1, kBlue, kDarkBlue);
        return c.picture();
    }();
    return p;
}

ui::Picture RemovePicture() {
    static const ui::Picture p = [] {
        Canvas c(20);
        constexpr ui::Color red = ui::RGB(210, 30, 30);
        // Three parallel diagonals per stroke make the cross three pixels thick.
        for (int d = -1; d <= 1; ++d) {
            c.line(4 + d, 4, 15 + d, 15, red);
            c.line(15 + d, 4, 4 + d, 15, red);
        }
        return c.picture();
    }();
    return p;
}

ui::Picture SavePicture() {
    static const ui::Picture p = [] {
        Canvas c(20);
        c.fill(2, 2, 17, 17, ui::RGB(50, 70, 140));
        c.frame(2, 2, 17, 17, kDarkBlue);
        c.set(17, 2, ui::RGB(0, 0, 0));
        c.fill(6, 2, 13, 7, ui::RGB(190, 190, 200));  // the shutter
        c.fill(10, 3, 12, 6, ui::RGB(50, 70, 140));
        c.fill(4, 10, 15, 17, kPaper);  // the label
        for (int y = 12; y <= 15; y += 3) c.line(6, y, 13, y, ui::RGB(150, 150, 150));
        c.frame(4, 10, 15, 17, kDarkBlue);
        return c.picture();
    }();
    return p;
}

ui::Picture JoinIcon() {
    static const ui::Picture p = [] {
        Canvas c(32);
        // Each page sits 5 pixels right of and 4 pixels below the one before, going from grey to
        // white. The red band lies on the lower part of the front page.
        c.page(2, 1, 16, 21, ui::RGB(225, 225, 225), kInk);
        c.page(7, 5, 16, 21, ui::RGB(240, 240, 240), kInk);
        c.page(12, 9, 18, 22, kPaper, kInk);
        for (int y = 17; y <= 21; y += 2) c.line(15, y, 24, y, ui::RGB(150, 150, 150));
        c.fill(15, 24, 26, 28, kPdfRed);
        return c.picture();
    }();
    return p;
}

}  // namespace mvjoin
