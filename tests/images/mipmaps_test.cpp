// Mipmap levels made on the CPU: sizes down to 1 × 1, and edges that fade
// into transparency without darkening.
#include "images/mipmaps.hpp"

#include <gtest/gtest.h>

namespace {

RgbaImage filled(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
    RgbaImage image{w, h, {}};
    for (std::uint32_t i = 0; i < w * h; ++i)
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    return image;
}

TEST(Mipmaps, ChainHalvesEachSideDownToOnePixel) {
    struct Case {
        std::uint32_t w, h;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;
    };
    const Case cases[] = {
        {95, 96, {{47, 48}, {23, 24}, {11, 12}, {5, 6}, {2, 3}, {1, 1}}},
        {4, 1, {{2, 1}, {1, 1}}},
        {1, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto chain = mipmap_chain(filled(c.w, c.h, {1, 2, 3, 4}));
        ASSERT_EQ(chain.size(), c.levels.size());
        for (std::size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(chain[i].width, c.levels[i].first);
            EXPECT_EQ(chain[i].height, c.levels[i].second);
            EXPECT_EQ(chain[i].pixels.size(), std::size_t{chain[i].width} * chain[i].height * 4);
        }
    }
}

TEST(Mipmaps, EdgeNextToTransparencyKeepsItsColour) {
    // One opaque red pixel among three transparent black ones.
    RgbaImage image = filled(2, 2, {0, 0, 0, 0});
    image.pixels[0] = 255;
    image.pixels[3] = 255;
    const RgbaImage half = half_size(image);
    ASSERT_EQ(half.pixels.size(), 4u);
    EXPECT_EQ(half.pixels[0], 255) << "straight colour stays red";
    EXPECT_EQ(half.pixels[1], 0);
    EXPECT_EQ(half.pixels[3], 64) << "a quarter covered";
}

TEST(Mipmaps, OpaqueColoursAverage) {
    RgbaImage image = filled(2, 1, {0, 0, 0, 255});
    image.pixels[4] = 200;  // the second pixel is red 200
    const RgbaImage half = half_size(image);
    EXPECT_EQ(half.width, 1u);
    EXPECT_EQ(half.pixels[0], 100);
    EXPECT_EQ(half.pixels[3], 255);
}

}  // namespace
