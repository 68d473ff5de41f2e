#include "images/mipmaps.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace images {
namespace {

// One pixel from the four above it, alpha-weighted (see half_size).
inline void average_block(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                          const std::uint8_t* d, std::uint8_t* out) {
    const std::uint32_t alpha = std::uint32_t{a[3]} + b[3] + c[3] + d[3];
    if (alpha == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t weighted = std::uint32_t{a[i]} * a[3] + std::uint32_t{b[i]} * b[3] +
                                       std::uint32_t{c[i]} * c[3] + std::uint32_t{d[i]} * d[3];
        // Fully opaque blocks (most of a drawing) skip the division by alpha:
        // (255 s + 510) / 1020 equals (s + 2) / 4 for every sum s.
        out[i] = static_cast<std::uint8_t>(alpha == 1020 ? (weighted / 255 + 2) / 4
                                                         : (weighted + alpha / 2) / alpha);
    }
    out[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
}

// Row y of `half` from rows 2y and 2y + 1 of `full` (the last row and column
// repeat where a side is 1 pixel).
void half_row(const RgbaImage& full, RgbaImage& half, std::uint32_t y) {
    const std::size_t stride = std::size_t{full.width} * 4;
    const std::uint8_t* top = full.pixels.data() + std::size_t{2 * y} * stride;
    const std::uint8_t* bottom =
        full.pixels.data() + std::size_t{std::min(2 * y + 1, full.height - 1)} * stride;
    std::uint8_t* out = half.pixels.data() + std::size_t{y} * half.width * 4;
    const std::size_t right = full.width > 1 ? 4 : 0;
    for (std::uint32_t x = 0; x < half.width; ++x, out += 4) {
        const std::size_t left = std::size_t{2 * x} * 4;
        average_block(top + left, top + left + right, bottom + left, bottom + left + right, out);
    }
}

}  // namespace

RgbaImage half_size(const RgbaImage& image) {
    RgbaImage half;
    half.width = std::max<std::uint32_t>(1, image.width / 2);
    half.height = std::max<std::uint32_t>(1, image.height / 2);
    half.pixels.resize(std::size_t{half.width} * half.height * 4);
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        x = std::min(x, image.width - 1);
        y = std::min(y, image.height - 1);
        return image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
    };
    for (std::uint32_t y = 0; y < half.height; ++y) {
        for (std::uint32_t x = 0; x < half.width; ++x) {
            const std::uint8_t* block[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y),
                                            at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)};
            std::uint32_t alpha = 0, weighted[3] = {0, 0, 0};
            for (const std::uint8_t* p : block) {
                alpha += p[3];
                for (int c = 0; c < 3; ++c) weighted[c] += std::uint32_t{p[c]} * p[3];
            }
            std::uint8_t* out = half.pixels.data() + (std::size_t{y} * half.width + x) * 4;
            for (int c = 0; c < 3; ++c)
                out[c] = alpha ? static_cast<std::uint8_t>((weighted[c] + alpha / 2) / alpha) : 0;
            out[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
        }
    }
    return half;
}

std::vector<RgbaImage> mipmap_chain(const RgbaImage& image) {
    std::vector<RgbaImage> levels;
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() < std::size_t{image.width} * image.height * 4)
        return levels;
    for (std::uint32_t w = image.width, h = image.height; w > 1 || h > 1;) {
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
        levels.push_back({w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)});
    }
    // Once row r of a level exists, the row below it in the next level can be
    // made if r completes a pair (or the level is one row high), and so on down.
    const auto above = [&](std::size_t level) -> const RgbaImage& {
        return level == 0 ? image : levels[level - 1];
    };
    for (std::uint32_t row = 0; row < image.height; ++row) {
        std::uint32_t r = row;
        for (std::size_t level = 0; level < levels.size(); ++level) {
            const RgbaImage& full = above(level);
            const bool pair_done = r % 2 == 1 || full.height == 1;
            if (!pair_done || r / 2 >= levels[level].height) break;
            r /= 2;
            half_row(full, levels[level], r);
        }
    }
    return levels;
}

}  // namespace images
