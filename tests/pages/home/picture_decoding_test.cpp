// The built-in pictures decode to their pixel sizes as straight-alpha RGBA;
// damaged bytes give nothing.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "images/image_decoding.hpp"
#include "pages/home/tile_texture.hpp"

using pages::home::AWORLD_PNG;
using pages::home::decode_tile_image;
using pages::home::EMBLEM_SVG;
using pages::home::NORVEL_PNG;
using pages::home::QORRA2_SVG;
using pages::home::TileImage;

using images::decode_png_image;
using images::rasterize_svg_image;
using images::rasterize_svg_image_at;
using images::RgbaImage;

namespace {

// One picture and the size it must decode to; for the drawings, this is the size they get when no
// box is given.
struct SizeCase {
    const TileImage* image;
    std::uint32_t width, height;
};

std::array<std::uint8_t, 4> pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    // Rows lie top to bottom with no padding, four bytes per pixel: (47, 48) in a 95-wide image
    // starts at (48 * 95 + 47) * 4 = 18428. Nothing is bounds-checked here, so callers assert the
    // size of the pixel buffer first.
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

TEST(PictureDecoding, EachPictureDecodesToItsPixelSize) {
    const SizeCase cases[] = {
        {&NORVEL_PNG, 32, 32},
        {&AWORLD_PNG, 95, 96},
        {&EMBLEM_SVG, 210, 210},
        {&QORRA2_SVG, 1000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image->id);
        // The same call takes PNG and SVG pictures alike, so this covers both decoding routes.
        const auto image = decode_tile_image(*c.image);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // An assertion rather than an expectation, because the pixel reads below would run past a
        // shorter buffer.
        ASSERT_EQ(image->pixels.size(), std::size_t{c.width} * c.height * 4);
        // Every picture is a shape on a transparent ground, opaque in the middle.
        EXPECT_EQ(pixel(*image, 0, 0)[3], 0);
        EXPECT_EQ(pixel(*image, c.width / 2, c.height / 2)[3], 255);
    }
}

// The Windows icon's images: the logo drawing rasterised at each icon size
// (not scaled from 210 pixels), fitted into the box with its shape kept.
TEST(PictureDecoding, TheLogoDrawingRasterisesAtAGivenSize) {
    struct Case {
        int box_w, box_h;
        std::uint32_t width, height;
    };
    // The last box is not square: the drawing is, so the shorter side limits it and 64 × 32 yields
    // 32 × 32.
    const Case cases[] = {
        {16, 16, 16, 16}, {48, 48, 48, 48}, {256, 256, 256, 256}, {64, 32, 32, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.box_w) + "x" + std::to_string(c.box_h));
        const auto image = rasterize_svg_image_at(EMBLEM_SVG.bytes(), c.box_w, c.box_h);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        ASSERT_EQ(image->pixels.size(), std::size_t{c.width} * c.height * 4);
        EXPECT_EQ(pixel(*image, 0, 0)[3], 0);
        EXPECT_EQ(pixel(*image, c.width / 2, c.height / 2)[3], 255);
    }
    // A box with a zero or negative side yields no image, whichever side it is.
    EXPECT_FALSE(rasterize_svg_image_at(EMBLEM_SVG.bytes(), 0, 16).has_value());
    EXPECT_FALSE(rasterize_svg_image_at(EMBLEM_SVG.bytes(), 16, -1).has_value());
}

TEST(PictureDecoding, ThePicturesShowWhatTheirTilesSay) {
    // The logo's badge is yellow, its glyph blue; the orb is blue.
    const auto norvel = decode_tile_image(NORVEL_PNG);
    const auto emblem = decode_tile_image(EMBLEM_SVG);
    const auto orb = decode_tile_image(AWORLD_PNG);
    // The loop and the orb check dereference these optionals, so the test must stop here if one is
    // empty.
    ASSERT_TRUE(norvel && emblem && orb);
    for (const auto& [image, badge_x, badge_y] :
         {std::tuple{&*norvel, 5u, 16u}, std::tuple{&*emblem, 30u, 105u}}) {
        // Both badge points lie near the left edge at half height: 16 of 32 and 105 of 210.
        const auto yellow = pixel(*image, badge_x, badge_y);
        EXPECT_GT(yellow[0], 200);
        EXPECT_GT(yellow[1], 150);
        EXPECT_LT(yellow[2], 120);
        const auto blue = pixel(*image, image->width / 2, image->height / 2);
        // The sum is computed as int, so a red of 200 gives a limit of 260 and does not wrap round
        // to 4.
        EXPECT_GT(blue[2], blue[0] + 60);
    }
    const auto centre = pixel(*orb, 47, 48);
    EXPECT_GT(centre[2], centre[0] + 60);
}

TEST(PictureDecoding, ANonRgbaPngBecomesStraightAlphaRgba) {
    // A 2 × 1 palette PNG with a half-transparent entry.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_NE(surface, nullptr);
    // Palette index is the pixel value: the first pixel is opaque, the second has alpha 128.
    const SDL_Color colours[] = {{200, 40, 10, 255}, {10, 90, 250, 128}};
    SDL_SetPaletteColors(surface->format->palette, colours, 0, 2);
    static_cast<std::uint8_t*>(surface->pixels)[0] = 0;
    static_cast<std::uint8_t*>(surface->pixels)[1] = 1;
    // The memory stream cannot grow, so this must hold the whole encoded file; if it did not,
    // saving would fail and the assertion below would stop the test.
    std::vector<unsigned char> png(4096);
    SDL_RWops* out = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    // The final 0 leaves the stream open, since its position is still needed to learn how many
    // bytes were written.
    ASSERT_EQ(IMG_SavePNG_RW(surface, out, 0), 0) << IMG_GetError();
    png.resize(static_cast<std::size_t>(SDL_RWtell(out)));
    SDL_RWclose(out);
    SDL_FreeSurface(surface);

    const auto image = decode_png_image(png);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 1u);
    // Colours must come back unscaled by alpha: premultiplied, the second pixel would be about 5,
    // 45, 125 instead of 10, 90, 250.
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{200, 40, 10, 255, 10, 90, 250, 128}));
}

// Returns a copy, so the tests can damage it without touching the built-in picture.
std::vector<unsigned char> bytes_of(const TileImage& image) {
    const auto span = image.bytes();
    return {span.begin(), span.end()};
}

std::vector<unsigned char> text(const std::string& s) {
    return {s.begin(), s.end()};
}

struct DamagedCase {
    const char* name;
    std::vector<unsigned char> bytes;
};

TEST(PictureDecoding, DamagedBytesGiveNothing) {
    auto png = bytes_of(AWORLD_PNG);
    auto truncated_png = png;
    truncated_png.resize(png.size() / 2);
    auto bad_signature = png;
    bad_signature[1] ^= 0xff;
    auto bad_data = png;
    // Starting at 100 leaves the signature and the header chunk, the first 33 bytes, intact, so
    // the damage lies beyond them.
    for (std::size_t i = 100; i < bad_data.size(); i += 50) bad_data[i] ^= 0xff;
    const DamagedCase pngs[] = {
        {"empty", {}},
        {"cut in half", truncated_png},
        {"broken signature", bad_signature},
        {"garbled data", bad_data},
        {"an SVG", bytes_of(EMBLEM_SVG)},
    };
    for (const auto& c : pngs) {
        SCOPED_TRACE(std::string("PNG: ") + c.name);
        EXPECT_FALSE(decode_png_image(c.bytes).has_value());
    }

    auto svg = bytes_of(QORRA2_SVG);
    auto garbled_svg = svg;
    // Every seventh byte changes, the very first included, as XOR with a non-zero value never
    // leaves a byte as it was.
    for (std::size_t i = 0; i < garbled_svg.size(); i += 7) garbled_svg[i] ^= 0x5a;
    // The cut case copies the first 40 bytes, so the drawing must be at least that long. The last
    // case is well-formed XML but has neither width, height nor viewBox.
    const DamagedCase svgs[] = {
        {"empty", {}},
        {"not a drawing", text("this is not a drawing")},
        {"cut before the root ends", {svg.begin(), svg.begin() + 40}},
        {"garbled", garbled_svg},
        {"no size at all", text("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>")},
    };
    for (const auto& c : svgs) {
        SCOPED_TRACE(std::string("SVG: ") + c.name);
        EXPECT_FALSE(rasterize_svg_image(c.bytes).has_value());
    }
}

}  // namespace
