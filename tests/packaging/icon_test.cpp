// The program icon as the build renders it into the hicolor theme: every size a desktop asks
// for, and at each of them still the light page, its dark edge and the red band: a renderer
// that drops a shape it does not understand, or a drawing that blurs away when small, shows
// here rather than as a grey square in the menus.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "temp_env.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTheme = MORVANE_ICON_THEME;

struct Share {
    double page = 0, edge = 0, band = 0, clear = 0;
};

Share measure(const QImage& image) {
    Share s;
    const double all = double(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 16) s.clear += 1 / all;
            if (c.alpha() < 200) continue;
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) s.page += 1 / all;
            if (c.red() < 120 && c.green() < 120 && c.blue() < 120) s.edge += 1 / all;
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) s.band += 1 / all;
        }
    return s;
}

}  // namespace

TEST(ProgramIcon, EverySizeShowsPageEdgeAndBand) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const fs::path png =
            kTheme / (std::to_string(size) + "x" + std::to_string(size)) / "apps/morvane.png";
        QImage image(QString::fromStdString(png.string()));
        ASSERT_FALSE(image.isNull()) << png;
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
        const Share s = measure(image.convertToFormat(QImage::Format_ARGB32));
        EXPECT_GT(s.page, 0.10) << "the page";
        EXPECT_GT(s.edge, 0.03) << "the page's edge";
        EXPECT_GT(s.band, 0.10) << "the red band";
        // The icon is a page, not a square: the theme shows the background beside it.
        EXPECT_GT(s.clear, 0.08) << "room around the page";
    }
}

TEST(ProgramIcon, ScalableIsTheDrawnSource) {
    const fs::path svg = kTheme / "scalable/apps/morvane.svg";
    ASSERT_TRUE(fs::exists(svg)) << svg;
    EXPECT_EQ(testsupport::readFile(svg),
              testsupport::readFile(testsupport::sourceDir() / "data/icons/morvane.svg"));
}
