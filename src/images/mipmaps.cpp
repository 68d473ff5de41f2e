#include "images/mipmaps.hpp"

#include <algorithm>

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
    const RgbaImage* previous = &image;
    while (previous->width > 1 || previous->height > 1) {
        levels.push_back(half_size(*previous));
        previous = &levels.back();
    }
    return levels;
}
