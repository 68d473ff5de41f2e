#pragma once
#include <cstdint>
#include <vector>

namespace images {

// An 8-bit RGBA image with straight (unmultiplied) alpha: R, G, B, A for every
// pixel, rows from top to bottom, pixels from left to right.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

}  // namespace images
