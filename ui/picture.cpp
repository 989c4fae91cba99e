/*
 * Builds shared, read-only picture data from four sources and answers questions about it. Each
 * factory fills one Data and hands it to a fresh handle, so copies share it. fromArt renders its
 * rows to ARGB and ends in fromPixels. Accessors on an empty handle, or of the wrong kind, return
 * shared empty values instead of touching data_.
 */
#include "ui/picture.h"

#include <algorithm>

namespace ui {

namespace {
const std::string kEmpty;
const std::vector<std::uint32_t> kNoPixels;
}  // namespace

Picture Picture::fromFile(const std::string& path) {
    Picture p;
    auto d = std::make_shared<Data>();
    d->kind = Kind::File;
    d->text = path;
    p.data_ = std::move(d);
    return p;
}

Picture Picture::fromBytes(std::string bytes) {
    Picture p;
    auto d = std::make_shared<Data>();
    d->kind = Kind::Bytes;
    d->text = std::move(bytes);
    p.data_ = std::move(d);
    return p;
}

Picture Picture::fromPixels(int width, int height, std::vector<std::uint32_t> argb) {
    Picture p;
    // Zero or negative size gives the empty picture; otherwise the pixel list is cut or padded
    // with 0 (transparent black) to exactly width × height, so 2×2 with three values gets a fourth
    // 0.
    if (width <= 0 || height <= 0) return p;
    argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    auto d = std::make_shared<Data>();
    d->kind = Kind::Pixels;
    d->width = width;
    d->height = height;
    d->pixels = std::move(argb);
    p.data_ = std::move(d);
    return p;
}

Picture Picture::fromArt(const std::vector<std::string>& rows, const std::map<char, Color>& palette) {
    int height = static_cast<int>(rows.size());
    int width = 0;
    // The widest row sets the width and shorter rows leave their tail transparent; no rows give
    // 0×0, which fromPixels turns into the empty picture.
    for (const auto& r : rows) width = std::max(width, static_cast<int>(r.size()));
    std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
            auto it = palette.find(rows[y][x]);
            if (it == palette.end()) continue;
            Color c = it->second;
            // Palette colours become opaque 0xFFRRGGBB; characters not in the palette keep 0.
            px[static_cast<std::size_t>(y * width + x)] =
                0xFF000000u | (static_cast<std::uint32_t>(redOf(c)) << 16) |
                (static_cast<std::uint32_t>(greenOf(c)) << 8) | static_cast<std::uint32_t>(blueOf(c));
        }
    }
    return fromPixels(width, height, std::move(px));
}

const std::string& Picture::path() const {
    return data_ && data_->kind == Kind::File ? data_->text : kEmpty;
}
const std::string& Picture::bytes() const {
    return data_ && data_->kind == Kind::Bytes ? data_->text : kEmpty;
}
const std::vector<std::uint32_t>& Picture::pixels() const {
    return data_ ? data_->pixels : kNoPixels;
}

bool Picture::operator==(const Picture& other) const {
    // The same shared data, or two empty handles, are equal; otherwise every field is compared, so
    // two pictures of one path are equal too.
    if (data_ == other.data_) return true;
    if (!data_ || !other.data_) return false;
    return data_->kind == other.data_->kind && data_->text == other.data_->text &&
           data_->width == other.data_->width && data_->height == other.data_->height &&
           data_->pixels == other.data_->pixels;
}

std::string Picture::describe() const {
    switch (kind()) {
        case Kind::None:
            return "none";
        case Kind::File:
            return "file:" + data_->text;
        case Kind::Bytes:
            return "bytes:" + std::to_string(data_->text.size());
        case Kind::Pixels:
            return "pixels:" + std::to_string(data_->width) + "x" + std::to_string(data_->height);
    }
    return "none";
}

Picture LoadPicture(const std::string& path) {
    return path.empty() ? Picture() : Picture::fromFile(path);
}

}  // namespace ui
