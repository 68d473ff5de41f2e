// The tile pictures headless: made once, in the first frame that draws their
// tile, with their sizes and sampling; the fallback emoji when a picture is
// damaged, tried again every frame; the emoji's own glyph texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "pages/home/launcher_tile.hpp"
#include "support/headless_ui.hpp"
#include "ui/frame.hpp"

using pages::home::draw_tile;
using pages::home::LAUNCHER_TILES;
using pages::home::LauncherTile;
using pages::home::TileImage;

using app::LauncherApp;
using app::Screen;

using testing_support::HeadlessUi;
using ui::Role;
using ui::WidgetInfo;

using images::RgbaImage;

namespace {

// Just over half a pixel, so a height that was rounded to a whole pixel still passes.
constexpr float kEps = 0.51f;

float centre_x(const WidgetInfo& w) {
    return (w.min.x + w.max.x) * 0.5f;
}

struct PictureCase {
    const char* id;
    std::uint32_t width, height;
    ui::TextureFilter filter;
    bool mipmaps;
};

TEST(TilePictures, MadeInTheFirstFrameOncePerRunWithTheirSizeAndSampling) {
    const PictureCase cases[] = {
        {"norvel_png", 32, 32, ui::TextureFilter::Nearest, false},
        {"aworld_png", 95, 96, ui::TextureFilter::Linear, true},
        {"emblem_svg", 210, 210, ui::TextureFilter::Linear, true},
        {"qorra2_svg", 1000, 1000, ui::TextureFilter::Linear, true},
    };
    // Lives outside the inner block so that it outlasts the application and can still count the
    // live textures once that is gone.
    HeadlessUi ui;
    {
        LauncherApp app;
        ui.frame(app);
        const auto& made = ui.textures().made();
        ASSERT_EQ(made.size(), 4u);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            const auto it = std::find_if(made.begin(), made.end(),
                                         [&](const auto& m) { return m.name == c.id; });
            // Has to stop the test on failure, since the iterator is dereferenced next.
            ASSERT_NE(it, made.end());
            EXPECT_EQ(it->width, c.width);
            EXPECT_EQ(it->height, c.height);
            EXPECT_EQ(it->options.filter, c.filter);
            EXPECT_EQ(it->options.mipmaps, c.mipmaps);
            // Four bytes per pixel, so 32 x 32 gives 4096 bytes. Starting from std::size_t keeps
            // the product from being computed in 32 bits.
            EXPECT_EQ(it->pixels.size(), std::size_t{c.width} * c.height * 4);
            // Already drawn in this first frame.
            const WidgetInfo& image = ui.get(Role::Image, c.id);
            EXPECT_NE(image.texture, nullptr);
        }
        // The slots hold what was drawn.
        EXPECT_EQ(ui.get(Role::Image, "norvel_png").texture,
                  app.tile_textures.norvel_texture->id());
        EXPECT_EQ(ui.get(Role::Image, "aworld_png").texture,
                  app.tile_textures.aworld_texture->id());
        EXPECT_EQ(ui.get(Role::Image, "emblem_svg").texture,
                  app.tile_textures.emblem_texture->id());
        EXPECT_EQ(ui.get(Role::Image, "qorra2_svg").texture,
                  app.tile_textures.qorra2_texture->id());

        // Later frames, and leaving the page and coming back, make nothing new.
        ui.frames(app, 5);
        // Sets the pending screen directly, as the account button would. The first of the two
        // frames takes it over, and the second is drawn wholly on the new page.
        app.next_screen = Screen{Screen::AccountMenu{}};
        ui.frames(app, 2);
        app.next_screen = Screen{Screen::Launcher{}};
        ui.frames(app, 2);
        // made() counts every creation and alive() what still exists; checking both rules out a
        // picture that was released and made again as well as one made twice.
        EXPECT_EQ(ui.textures().made().size(), 4u);
        EXPECT_EQ(ui.textures().alive(), 4);
    }
    EXPECT_EQ(ui.textures().alive(), 0) << "released with the application state";
}

// Stored bytes that a test can swap between damaged and intact.
struct SwitchableBytes {
    // The state is static because read() takes no argument and has no object to look at. The span
    // does not own its bytes, so the vector behind it must live as long as frames are drawn, and
    // each test sets it before its first frame.
    static inline std::span<const unsigned char> current;
    static inline int reads = 0;
    static std::span<const unsigned char> read() {
        ++reads;
        return current;
    }
};

// A copy of the bytes with every seventh byte garbled.
std::vector<unsigned char> damaged(std::span<const unsigned char> bytes) {
    std::vector<unsigned char> out(bytes.begin(), bytes.end());
    // XOR with a nonzero value changes every byte it touches, here those at 0, 7, 14 and so on.
    // The length stays the same, so the damage lies in the content and starts at the very first
    // byte.
    for (std::size_t i = 0; i < out.size(); i += 7) out[i] ^= 0x5a;
    return out;
}

TEST(TilePictures, ADamagedPictureShowsTheEmojiAndIsTriedAgainNextFrame) {
    for (const auto& tile : LAUNCHER_TILES) {
        SCOPED_TRACE(tile.title);
        const std::span<const unsigned char> intact = tile.image->bytes();
        const std::vector<unsigned char> broken = damaged(intact);
        // A copy, so that only the source of the bytes is swapped: the id and the other settings
        // remain those of the real tile, and the shared table is left alone.
        TileImage image = *tile.image;
        image.bytes = &SwitchableBytes::read;
        SwitchableBytes::current = broken;
        SwitchableBytes::reads = 0;

        HeadlessUi ui;
        std::optional<ui::Texture> slot;
        const auto draw = [&] {
            // A named object, because the width applies as long as it lives; it has to be there
            // while draw_tile() runs.
            const ui::RegionWidth cell(265.f);
            draw_tile(tile, image, slot);
        };
        // Counts creations under the picture's own name, which leaves out the texture made for the
        // emoji.
        const auto pictures_made = [&] {
            return std::count_if(ui.textures().made().begin(), ui.textures().made().end(),
                                 [&](const auto& m) { return m.name == image.id; });
        };

        ui.frame(draw);
        EXPECT_EQ(ui.find(Role::Image, image.id), nullptr);
        const WidgetInfo& emoji = ui.get(Role::Label, tile.fallback_emoji);
        EXPECT_FLOAT_EQ(emoji.font_size, 40.f);
        EXPECT_EQ(emoji.text_colour, tile.accent);
        EXPECT_NE(emoji.texture, nullptr) << "the glyph is drawn";
        EXPECT_NEAR(emoji.height(), 40.f, kEps);
        // The cell starts after the window's left padding and is 265 wide, so its centre lies
        // 132.5 to the right of that padding.
        EXPECT_NEAR(centre_x(emoji), 265.f * 0.5f + ImGui::GetStyle().WindowPadding.x, 1.f);
        // The slot stays empty after a failed attempt, and as long as it is empty the bytes are
        // read again in each frame.
        EXPECT_FALSE(slot.has_value());
        EXPECT_EQ(SwitchableBytes::reads, 1);

        ui.frame(draw);
        EXPECT_EQ(SwitchableBytes::reads, 2) << "tried again";
        EXPECT_NE(ui.find(Role::Label, tile.fallback_emoji), nullptr);

        // The third read finds intact bytes, so the same frame fills the slot and already shows
        // the picture instead of the emoji.
        SwitchableBytes::current = intact;
        ui.frame(draw);
        EXPECT_EQ(SwitchableBytes::reads, 3);
        EXPECT_TRUE(slot.has_value());
        EXPECT_NE(ui.find(Role::Image, image.id), nullptr);
        EXPECT_EQ(ui.find(Role::Label, tile.fallback_emoji), nullptr);

        // With the slot filled, further frames take the texture from it and leave the read count
        // at 3.
        ui.frame(draw);
        ui.frame(draw);
        EXPECT_EQ(SwitchableBytes::reads, 3) << "decoded once";
        EXPECT_EQ(pictures_made(), 1);
    }
}

TEST(TilePictures, TheFallbackGlyphIsTheEmojiItselfMadeOnce) {
    HeadlessUi ui;
    // One context serves all the tiles, so the list of made textures grows from tile to tile and
    // has to be searched by name below.
    for (const auto& tile : LAUNCHER_TILES) {
        SCOPED_TRACE(tile.title);
        const std::vector<unsigned char> broken = damaged(tile.image->bytes());
        TileImage image = *tile.image;
        image.bytes = &SwitchableBytes::read;
        SwitchableBytes::current = broken;
        std::optional<ui::Texture> slot;
        for (int i = 0; i < 3; ++i) ui.frame([&] { draw_tile(tile, image, slot); });

        char name[32];
        // Pads to at least four hex digits: code point 0x41 would give "emoji U+0041", and 0x1F310
        // gives "emoji U+1F310". Even eight digits need only 17 bytes with the terminator, so 32
        // are enough.
        std::snprintf(name, sizeof name, "emoji U+%04X",
                      static_cast<unsigned>(tile.fallback_code_point));
        int made = 0;
        std::size_t covered = 0;
        for (const auto& m : ui.textures().made()) {
            if (m.name != name) continue;
            ++made;
            EXPECT_EQ(m.height, 40u);
            // White, the colour coming from the tint; the glyph's shape in the alpha.
            bool white = true;
            // Steps over whole pixels of four bytes: red, green, blue, then alpha.
            for (std::size_t p = 0; p < m.pixels.size(); p += 4) {
                white =
                    white && m.pixels[p] == 255 && m.pixels[p + 1] == 255 && m.pixels[p + 2] == 255;
                if (m.pixels[p + 3] > 128) ++covered;
            }
            EXPECT_TRUE(white);
            // More than a tenth of the pixels must be over half opaque; for a glyph 40 wide and 40
            // high that means more than 160 of 1600.
            EXPECT_GT(covered, m.width * m.height / 10) << "a glyph, not an empty box";
        }
        EXPECT_EQ(made, 1);
    }
}

// Counts the textures it makes that are still alive.
class CountingBackend final : public ui::TextureBackend {
  public:
    // Shared with the release function of each texture, so the count remains valid even for a
    // texture that outlives the backend.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::optional<ui::Texture> create(std::string_view, const RgbaImage& image,
                                      const ui::TextureOptions&) override {
        ++*alive;
        // Counting up before use makes the first id 1, so no texture gets a null id. The release
        // function lowers alive but leaves made as the total.
        return ui::Texture(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(++made)),
                           image.width, image.height, [count = alive](ImTextureID) { --*count; });
    }
    int made = 0;
};

TEST(TilePictures, TheFallbackGlyphLivesAsLongAsTheToolkitContext) {
    // Declared outside the block, because the context uses it until its end and the count is read
    // after that.
    CountingBackend backend;
    const LauncherTile& tile = LAUNCHER_TILES[0];
    const std::vector<unsigned char> broken = damaged(tile.image->bytes());
    TileImage image = *tile.image;
    image.bytes = &SwitchableBytes::read;
    SwitchableBytes::current = broken;
    {
        HeadlessUi ui;
        // Set before the first frame, so that the glyph is made through this backend and counted.
        ui::set_texture_backend(&backend);
        std::optional<ui::Texture> slot;
        for (int i = 0; i < 3; ++i) ui.frame([&] { draw_tile(tile, image, slot); });
        // The damaged picture fails before it reaches the backend, so the single texture can only
        // be the glyph.
        EXPECT_EQ(backend.made, 1) << "one glyph, kept between frames";
        EXPECT_EQ(*backend.alive, 1);
    }
    // The slot has stayed empty and so owned nothing; the release comes from the end of the
    // context alone.
    EXPECT_EQ(*backend.alive, 0) << "released when the context ends";
}

}  // namespace
