/*
 * Builds the assistant's pictures: the tray icons from rows of letters, each letter picking a
 * colour from kPalette, and the flags from 32 by 32 pixels written directly. Every tray picture
 * starts from one 16-row page whose rows 8 to 10 are overwritten by a band of letters, so the
 * icons differ only in that band, apart from the blink pictures, which add a second page behind.
 * Each accessor builds its pictures on the first call into a function-local static and returns
 * that from then on.
 */
#include "assistant/pictures.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/types.h"

namespace pictures {

namespace {

// Every letter in the art must be a key here; '.' is not one.
const std::map<char, ui::Color> kPalette = {
    {'K', ui::RGB(0, 0, 0)},       {'W', ui::RGB(255, 255, 255)}, {'L', ui::RGB(128, 128, 128)},
    {'S', ui::RGB(192, 192, 192)}, {'R', ui::RGB(255, 0, 0)},     {'G', ui::RGB(0, 192, 0)},
    {'Y', ui::RGB(255, 255, 0)},   {'B', ui::RGB(0, 0, 128)},
};

// The page; the band (rows 8 to 10, columns 4 to 12) is drawn over it.
const std::vector<std::string> kPage = {
    "...KKKKKKKK.....", "...KWWWWWWKK....", "...KWWWWWWKWK...", "...KWLLLLWKKKK..",
    "...KWWWWWWWWWK..", "...KWLLLLLLLWK..", "...KWWWWWWWWWK..", "...KWLLLLLLLWK..",
    "...KWWWWWWWWWK..", "...KWWWWWWWWWK..", "...KWWWWWWWWWK..", "...KWWWWWWWWWK..",
    "...KWLLLLLLLWK..", "...KWWWWWWWWWK..", "...KKKKKKKKKKK..", "................",
};

// Rows are taken by value, so kPage stays untouched. A band of nine from column 4 fills columns 4
// to 12, just inside the page's black edge at columns 3 and 13.
std::vector<std::string> withBand(std::vector<std::string> rows, int firstCol, const std::string& band) {
    for (int r = 8; r <= 10; ++r)
        for (std::size_t i = 0; i < band.size(); ++i) rows[r][firstCol + i] = band[i];
    return rows;
}

ui::Picture page(const std::string& band) {
    return ui::Picture::fromArt(withBand(kPage, 4, band), kPalette);
}

}  // namespace

ui::Picture normalIcon() {
    static const ui::Picture p = page("RRRRRRRRR");
    return p;
}

ui::Picture animationFrame(int frame) {
    static const std::vector<ui::Picture> frames = [] {
        std::vector<ui::Picture> v;
        // Frame i has i+1 green and 8-i silver cells: frame 0 shows one green cell, frame 8 a full
        // green band.
        for (int i = 0; i < 9; ++i) v.push_back(page(std::string(i + 1, 'G') + std::string(8 - i, 'S')));
        return v;
    }();
    // Any int maps into 0..8: frame 10 gives 1, frame -1 gives 8.
    return frames[static_cast<std::size_t>(((frame % 9) + 9) % 9)];
}

ui::Picture blinkPicture(int which) {
    static const std::vector<ui::Picture> pics = [] {
        std::vector<ui::Picture> v;
        for (char c : {'R', 'Y'}) {
            // A second page behind the first, up and to the left.
            std::vector<std::string> rows(16, std::string(16, '.'));
            // The back page, 10 wide and 12 tall at the top left: black edge, silver inside.
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 10; ++x) rows[y][x] = (y == 0 || y == 11 || x == 0 || x == 9) ? 'K' : 'S';
            std::vector<std::string> front = withBand(kPage, 4, std::string(9, c));
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Pixel (x, y) takes the front page's (x+1, y-2), and its '.' cells let the
                    // back page show; rows 0 and 1 show only the back page.
                    int sy = y - 2, sx = x + 1;  // the front page, moved down and left a little
                    if (sy >= 0 && sx < 16 && front[sy][sx] != '.') rows[y][x] = front[sy][sx];
                }
            v.push_back(ui::Picture::fromArt(rows, kPalette));
        }
        return v;
    }();
    // Any non-zero value picks the yellow band.
    return pics[which ? 1 : 0];
}

ui::Picture flag(int language) {
    constexpr int N = 32;
    // Colours are 0xAARRGGBB, as the named constants show; every pixel starts opaque black.
    std::vector<std::uint32_t> px(N * N, 0xFF000000u);
    auto set = [&](int x, int y, std::uint32_t c) {
        if (x >= 0 && x < N && y >= 0 && y < N) px[y * N + x] = c;
    };
    const std::uint32_t white = 0xFFFFFFFF, red = 0xFFDD0000, black = 0xFF000000, gold = 0xFFFFCC00,
                        green = 0xFF009246, itRed = 0xFFCE2B37, nlRed = 0xFFAE1C28, nlBlue = 0xFF21468B,
                        ukBlue = 0xFF012169, ukRed = 0xFFC8102E;
    // Flags fill the middle 32 x 22 pixels, with a thin dark frame.
    const int top = 5, bottom = 26;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < N; ++x) {
            // fx runs 0 to 1 across the width, fy 0 to 1 from row 5 to row 26.
            double fx = x / double(N - 1), fy = (y - top) / double(bottom - top);
            std::uint32_t c = 0;
            // 1 and 4 are horizontal thirds, 3 vertical thirds; any other value, 2 included, draws
            // the Union Flag.
            switch (language) {
                case 1:
                    c = fy < 1.0 / 3 ? black : fy < 2.0 / 3 ? red : gold;
                    break;
                case 3:
                    c = fx < 1.0 / 3 ? green : fx < 2.0 / 3 ? white : itRed;
                    break;
                case 4:
                    c = fy < 1.0 / 3 ? nlRed : fy < 2.0 / 3 ? white : nlBlue;
                    break;
                default: {
                    // The Union Flag: diagonals white with red, the upright cross white with red.
                    double dx = fx - 0.5, dy = fy - 0.5;
                    double d1 = std::abs(dy - dx), d2 = std::abs(dy + dx);
                    c = ukBlue;
                    if (d1 < 0.09 || d2 < 0.09) c = white;
                    if (d1 < 0.035 || d2 < 0.035) c = ukRed;
                    if (std::abs(dx) < 0.11 || std::abs(dy) < 0.16) c = white;
                    if (std::abs(dx) < 0.06 || std::abs(dy) < 0.09) c = ukRed;
                }
            }
            set(x, y, c);
        }
    // The dark frame is rows 4 and 27 and columns 0 and 31, drawn over the flag's outermost
    // columns.
    for (int x = 0; x < N; ++x) {
        set(x, top - 1, 0xFF404040);
        set(x, bottom + 1, 0xFF404040);
    }
    for (int y = top - 1; y <= bottom + 1; ++y) {
        set(0, y, 0xFF404040);
        set(N - 1, y, 0xFF404040);
    }
    // Transparent above and below the flag.
    for (int y = 0; y < top - 1; ++y)
        for (int x = 0; x < N; ++x) px[y * N + x] = 0;
    // Rows 28 to 31, like rows 0 to 3 above, get alpha 0.
    for (int y = bottom + 2; y < N; ++y)
        for (int x = 0; x < N; ++x) px[y * N + x] = 0;
    return ui::Picture::fromPixels(N, N, std::move(px));
}

}  // namespace pictures
