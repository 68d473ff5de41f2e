// Mipmap levels made on the CPU: sizes down to 1 × 1, and edges that fade
// into transparency without darkening.
#include "images/mipmaps.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using images::half_size;
using images::mipmap_chain;
using images::RgbaImage;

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

// Pixels of every kind a drawing has: opaque, fully transparent (with and
// without colour) and partly covered, in an irregular pattern.
RgbaImage varied(std::uint32_t w, std::uint32_t h) {
    RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
    std::uint32_t state = w * 7919u + h;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t bits = state >> 8;
        for (int c = 0; c < 3; ++c)
            image.pixels[i + c] = static_cast<std::uint8_t>(bits >> (c * 5));
        const std::uint8_t alphas[] = {255, 255, 0,   0,
                                       1,   128, 254, static_cast<std::uint8_t>(bits)};
        image.pixels[i + 3] = alphas[(bits >> 20) % 8];
    }
    return image;
}

TEST(Mipmaps, ChainIsEveryLevelHalvedFromTheOneAbove) {
    // Odd and even sides, one-pixel rows and columns, a side that reaches 1
    // before the other, and the sizes of the tile pictures.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {1, 1}, {2, 2}, {1, 7}, {7, 1}, {5, 3}, {3, 5}, {37, 23}, {64, 64}, {95, 96}, {210, 210}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const RgbaImage image = varied(w, h);
        const auto chain = mipmap_chain(image);
        const RgbaImage* above = &image;
        std::size_t expected_levels = 0;
        for (RgbaImage level = image; level.width > 1 || level.height > 1; ++expected_levels)
            level = half_size(level);
        ASSERT_EQ(chain.size(), expected_levels);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(i + 1));
            const RgbaImage expected = half_size(*above);
            EXPECT_EQ(chain[i].width, expected.width);
            EXPECT_EQ(chain[i].height, expected.height);
            EXPECT_EQ(chain[i].pixels, expected.pixels);
            above = &chain[i];
        }
    }
}

TEST(Mipmaps, SmallPictureChainHasTheAveragedPixels) {
    // Left half: opaque red over opaque blue twice; right half: nothing but
    // one half-covered orange pixel (colour in a transparent pixel must not
    // count).
    RgbaImage image{4, 2, {255, 0, 0, 255, 0, 0, 255, 255, 0,   0,   0,  0,   10, 20, 30, 0,
                           255, 0, 0, 255, 0, 0, 255, 255, 200, 100, 50, 128, 0,  0,  0,  0}};
    const auto chain = mipmap_chain(image);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].width, 2u);
    EXPECT_EQ(chain[0].height, 1u);
    EXPECT_EQ(chain[0].pixels, (std::vector<std::uint8_t>{128, 0, 128, 255, 200, 100, 50, 32}));
    // 1 × 1: the two pixels above, each counted twice (the single row repeats),
    // weighted by their alpha 255 and 32.
    EXPECT_EQ(chain[1].width, 1u);
    EXPECT_EQ(chain[1].height, 1u);
    EXPECT_EQ(chain[1].pixels, (std::vector<std::uint8_t>{136, 11, 119, 144}));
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
