#pragma once
// A picture for buttons, image boxes, form icons and the tray icon. It is a cheap,
// immutable handle: copies share the same data, so "show Image2(3)'s picture in the tray"
// is a copy, and tests compare pictures with ==. The core never decodes images; the Qt
// backend does (PNG, BMP, ICO, JPEG, whatever Qt reads).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/types.h"

namespace ui {

class Picture {
public:
    enum class Kind { None, File, Bytes, Pixels };

    Picture() = default;  // no picture (Visual Basic's Nothing)

    // An image file, read by the backend when it is shown (LoadPicture).
    static Picture fromFile(const std::string& path);
    // Encoded image data (PNG, BMP, ICO ...), e.g. compiled into the program.
    static Picture fromBytes(std::string bytes);
    // Raw pixels, row by row, each 0xAARRGGBB.
    static Picture fromPixels(int width, int height, std::vector<std::uint32_t> argb);
    // Small pictures drawn in code: one string per row, one character per pixel, looked
    // up in the palette; characters not in it are transparent. For icons, flags, arrows:
    //   Picture::fromArt({"..##..", ".####."}, {{'#', RGB(0, 0, 128)}})
    static Picture fromArt(const std::vector<std::string>& rows, const std::map<char, Color>& palette);

    Kind kind() const { return data_ ? data_->kind : Kind::None; }
    bool empty() const { return !data_; }
    const std::string& path() const;
    const std::string& bytes() const;
    int width() const { return data_ ? data_->width : 0; }  // Pixels only
    int height() const { return data_ ? data_->height : 0; }
    const std::vector<std::uint32_t>& pixels() const;

    // Same source: the same file, the same bytes or the same pixels.
    bool operator==(const Picture& other) const;
    bool operator!=(const Picture& other) const { return !(*this == other); }

    // A short text naming the picture, for journals and test messages.
    std::string describe() const;

    // An identity for caches that convert the picture once per backend.
    const void* identity() const { return data_.get(); }

private:
    struct Data {
        Kind kind = Kind::None;
        std::string text;  // path or bytes
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
    };
    std::shared_ptr<const Data> data_;
};

// Visual Basic's LoadPicture: a picture of the file (empty path: no picture).
Picture LoadPicture(const std::string& path = "");

}  // namespace ui
