// The launcher page, drawn headless through the real per-frame update (and,
// where a test needs its own pictures or actions, through the grid and tile
// drawing alone): geometry, look, pictures, fallback emoji and actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/launcher_grid.hpp"
#include "launcher/launcher_tile.hpp"
#include "launcher/program_actions.hpp"
#include "shell/launcher_app.hpp"
#include "support/headless_ui.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"
#include "ui/frame.hpp"
#include "ui/widgets.hpp"

using testing_support::HeadlessUi;
using ui::Role;
using ui::WidgetInfo;

namespace {

// Rounding a coordinate to a whole point moves it by at most 0.5, so this tolerance accepts
// rounding but not an error of a full point.
constexpr float kEps = 0.51f;

// Edges may touch, so a widget also contains itself.
bool contains(const WidgetInfo& outer, const WidgetInfo& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.max.x >= inner.max.x &&
           outer.max.y >= inner.max.y;
}

float centre_x(const WidgetInfo& w) {
    return (w.min.x + w.max.x) * 0.5f;
}

// The widgets of one tile, found through its button.
struct TileView {
    WidgetInfo frame, picture, title, subtitle, button;
};

// Returns copies of the widget records, so a view can still be used after another frame is drawn.
// If neither the image nor the emoji was drawn, picture keeps its default values.
TileView view_of(const HeadlessUi& ui, const LauncherTile& tile) {
    TileView v;
    v.button = ui.get(Role::Button, tile.button_text);
    v.title = ui.get(Role::Label, tile.title);
    v.subtitle = ui.get(Role::Label, tile.subtitle);
    // The image is looked up first and the emoji only when there is none, so a test that insists
    // on the real picture has to check the role as well.
    const WidgetInfo* picture = ui.find(Role::Image, tile.image->id);
    if (!picture) picture = ui.find(Role::Label, tile.fallback_emoji);
    if (picture) v.picture = *picture;
    // The tile's frame: the smallest frame around its button.
    const WidgetInfo* best = nullptr;
    // The page card is a frame around the button too, so the first frame that contains it is not
    // enough; the smallest area picks the tile.
    for (const WidgetInfo* f : ui.find_all(Role::Frame))
        if (contains(*f, v.button) &&
            (!best || f->width() * f->height() < best->width() * best->height()))
            best = f;
    if (best) v.frame = *best;
    return v;
}

// Keeps the order of LAUNCHER_TILES, on which the tests' indices rely: 0 and 1 are the top row, 2
// and 3 the bottom row, left before right.
std::vector<TileView> tiles_of(const HeadlessUi& ui) {
    std::vector<TileView> views;
    for (const auto& tile : LAUNCHER_TILES) views.push_back(view_of(ui, tile));
    return views;
}

// The page card: the largest frame.
WidgetInfo card_of(const HeadlessUi& ui) {
    WidgetInfo card;
    for (const WidgetInfo* f : ui.find_all(Role::Frame))
        if (f->width() * f->height() > card.width() * card.height()) card = *f;
    return card;
}

// Two window widths are tried so that the tile width must follow from the card and cannot be a
// fixed number.
TEST(LauncherGrid, TwoRowsOfTwoEqualTilesSpanTheWidthWith24PointGaps) {
    for (float window_width : {650.f, 820.f}) {
        SCOPED_TRACE(window_width);
        HeadlessUi ui({window_width, 680.f});
        LauncherApp app;
        ui.frame(app);
        const auto t = tiles_of(ui);
        // The grid begins inside the card's 24-point margins.
        const WidgetInfo card = card_of(ui);
        const float left = card.min.x + 24.f, right = card.max.x - 24.f;
        // What is left after the one gap is shared by two tiles: an inner width of 600 would give
        // (600 - 24) / 2 = 288 each.
        const float tile_width = (right - left - 24.f) * 0.5f;

        for (const auto& tile : t) EXPECT_NEAR(tile.frame.width(), tile_width, kEps);
        EXPECT_NEAR(t[0].frame.min.x, left, kEps);
        EXPECT_NEAR(t[1].frame.max.x, right, kEps);
        EXPECT_NEAR(t[1].frame.min.x - t[0].frame.max.x, 24.f, kEps);
        EXPECT_NEAR(t[2].frame.min.x, t[0].frame.min.x, kEps) << "left column aligned";
        EXPECT_NEAR(t[3].frame.min.x, t[1].frame.min.x, kEps) << "right column aligned";
        EXPECT_NEAR(t[0].frame.min.y, t[1].frame.min.y, kEps);
        EXPECT_NEAR(t[2].frame.min.y, t[3].frame.min.y, kEps);
        // Tiles in a row may differ in height, so the lower row is measured from the taller of the
        // two above it.
        EXPECT_NEAR(t[2].frame.min.y - std::max(t[0].frame.max.y, t[1].frame.max.y), 24.f, kEps);
        EXPECT_GT(t[0].frame.min.y, ui.get(Role::Label, "Zelquin Ruzevu").max.y)
            << "below the header";
    }
}

TEST(LauncherTile, EachTileIsACentredColumnAtTheTopOfItsFrame) {
    HeadlessUi ui;
    LauncherApp app;
    ui.frame(app);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    for (const auto& tile : LAUNCHER_TILES) {
        SCOPED_TRACE(tile.title);
        const TileView v = view_of(ui, tile);

        // view_of falls back to the emoji, so without this check a picture that failed to decode
        // could pass for the real one.
        EXPECT_EQ(v.picture.role, Role::Image);
        EXPECT_EQ(v.picture.label, tile.image->id);
        EXPECT_FLOAT_EQ(v.picture.width(), 40.f);
        EXPECT_FLOAT_EQ(v.picture.height(), 40.f);
        EXPECT_FLOAT_EQ(v.title.font_size, 20.f);
        EXPECT_EQ(v.title.text_colour, ui::rgb(0, 0, 0));
        EXPECT_FLOAT_EQ(v.subtitle.font_size, 14.f);
        EXPECT_EQ(v.subtitle.text_colour, ui::rgb(110, 110, 110));
        EXPECT_FLOAT_EQ(v.button.font_size, 16.f);
        EXPECT_EQ(v.button.text_colour, ui::rgb(255, 255, 255));
        EXPECT_FLOAT_EQ(v.button.width(), 180.f);
        EXPECT_FLOAT_EQ(v.button.height(), 36.f);
        EXPECT_TRUE(v.button.enabled);

        // Centred in the frame, in order, with the gaps on top of the item spacing.
        for (const WidgetInfo* w : {&v.picture, &v.title, &v.subtitle, &v.button})
            EXPECT_NEAR(centre_x(*w), centre_x(v.frame), 1.f) << w->label;
        // The first distance is the frame's margin of 18, a gap of 8 and one item spacing.
        EXPECT_NEAR(v.picture.min.y - v.frame.min.y, 18.f + 8.f + spacing, kEps);
        // The gap is an item of its own, so the spacing counts before and after it: with a spacing
        // of 4 the distance would be 10 + 2 * 4 = 18.
        EXPECT_NEAR(v.title.min.y - v.picture.max.y, 10.f + 2 * spacing, kEps);
        EXPECT_NEAR(v.subtitle.min.y - v.title.max.y, 4.f + 2 * spacing, kEps);
        EXPECT_NEAR(v.button.min.y - v.subtitle.max.y, 10.f + 2 * spacing, kEps);

        // The content is shorter than 180 points: the frame holds 180 plus its
        // margins, and the spare room is left at the bottom.
        EXPECT_NEAR(v.frame.height(), 180.f + 36.f, kEps);
        // Even after the button, one spacing and a closing gap of 8, more than one point must
        // remain above the bottom margin of 18.
        EXPECT_LT(v.button.max.y + spacing + 8.f, v.frame.max.y - 18.f - 1.f);
    }
}

// First measures the subtitles in a UI of the default size, then works out a window width that
// forces the wrap and draws the page again at that width.
TEST(LauncherTile, AWrappingSubtitleMakesOnlyItsOwnTileTaller) {
    // Tile 3 has the longest subtitle. Pick a window width at which it has to
    // wrap while tile 2's (the other one in its row) still fits on one line.
    const LauncherTile& wrapping = LAUNCHER_TILES[3];
    const LauncherTile& neighbour = LAUNCHER_TILES[2];
    float long_width = 0, short_width = 0, outside = 0;
    {
        // The measuring UI has its own scope, so it is gone before the second one is created.
        HeadlessUi ui;
        LauncherApp app;
        ui.frame(app);
        // FLT_MAX as the wrap width gives the length of the text on a single line.
        long_width = ui::label_size(wrapping.subtitle, 14.f, FLT_MAX).x;
        for (const auto& tile : LAUNCHER_TILES)
            if (&tile != &wrapping)
                short_width = std::max(short_width, ui::label_size(tile.subtitle, 14.f, FLT_MAX).x);
        // Window width less the width two tile contents take.
        const auto t = tiles_of(ui);
        // 650 has to be the default window width of HeadlessUi, and 40 is the left and right
        // margin inside a tile. With frames 288 wide, the contents take 2 * 248 = 496 and 154
        // points lie outside them.
        outside = 650.f - 2 * (t[0].frame.width() - 40.f);
    }
    // With a difference above 6, the rounded-down midpoint stays more than 2 points above the
    // short texts and 3 below the long one. For 230 and 200 it is 215, so only the long one wraps.
    ASSERT_GT(long_width - short_width, 6.f);
    const float content_width = std::floor((long_width + short_width) * 0.5f);
    ASSERT_GE(content_width, 180.f) << "the button still fits";

    HeadlessUi ui({outside + 2 * content_width, 680.f});
    LauncherApp app;
    ui.frame(app);
    const auto t = tiles_of(ui);
    // The view is picked by the tile's own index, which therefore has to equal its position in
    // LAUNCHER_TILES.
    const TileView& tall = t[wrapping.index];
    const TileView& other = t[neighbour.index];
    EXPECT_NEAR(tall.frame.width() - 40.f, content_width, 1.f);
    // The neighbour's subtitle fits on one line, so its height serves as the line height.
    const float line = other.subtitle.height();
    EXPECT_NEAR(tall.subtitle.height(), 2 * line, kEps) << "the subtitle wraps";
    EXPECT_NEAR(other.frame.height(), 216.f, kEps) << "the neighbour keeps its height";
    // The spare room at the bottom of the tile takes up part of the second line, so the growth may
    // fall short of a full line by up to 7 points. With a line of 17, the frame must be taller
    // than 216 + 10.
    EXPECT_GT(tall.frame.height(), other.frame.height() + line - 7.f) << "only its own tile grows";
    EXPECT_NEAR(tall.frame.min.y, other.frame.min.y, kEps);
    EXPECT_NEAR(t[0].frame.height(), 216.f, kEps);
    EXPECT_NEAR(t[1].frame.height(), 216.f, kEps);
}

struct PictureCase {
    const char* id;
    std::uint32_t width, height;
    ui::TextureFilter filter;
    bool mipmaps;
};

// The UI is declared outside the inner block so that it outlives the application state, and the
// count of living textures can still be read once the app is destroyed.
TEST(TilePictures, MadeInTheFirstFrameOncePerRunWithTheirSizeAndSampling) {
    const PictureCase cases[] = {
        {"norvel_png", 32, 32, ui::TextureFilter::Nearest, false},
        {"aworld_png", 95, 96, ui::TextureFilter::Linear, true},
        {"emblem_svg", 210, 210, ui::TextureFilter::Linear, true},
        {"qorra2_svg", 1000, 1000, ui::TextureFilter::Linear, true},
    };
    HeadlessUi ui;
    {
        LauncherApp app;
        ui.frame(app);
        const auto& made = ui.textures().made();
        ASSERT_EQ(made.size(), 4u);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            // Looked up by name, so the order in which the textures are made does not matter.
            const auto it = std::find_if(made.begin(), made.end(),
                                         [&](const auto& m) { return m.name == c.id; });
            ASSERT_NE(it, made.end());
            EXPECT_EQ(it->width, c.width);
            EXPECT_EQ(it->height, c.height);
            EXPECT_EQ(it->options.filter, c.filter);
            EXPECT_EQ(it->options.mipmaps, c.mipmaps);
            // Four bytes per pixel of the full-size picture alone: the mipmap levels are not part
            // of pixels, even where the option is on.
            EXPECT_EQ(it->pixels.size(), std::size_t{c.width} * c.height * 4);
            // Already drawn in this first frame.
            const WidgetInfo& image = ui.get(Role::Image, c.id);
            EXPECT_NE(image.texture, nullptr);
        }
        // The slots hold what was drawn.
        EXPECT_EQ(ui.get(Role::Image, "norvel_png").texture, app.norvel_texture->id());
        EXPECT_EQ(ui.get(Role::Image, "aworld_png").texture, app.aworld_texture->id());
        EXPECT_EQ(ui.get(Role::Image, "emblem_svg").texture, app.emblem_texture->id());
        EXPECT_EQ(ui.get(Role::Image, "qorra2_svg").texture, app.qorra2_texture->id());

        // Later frames, and leaving the page and coming back, make nothing new.
        ui.frames(app, 5);
        app.next_screen = Screen{Screen::AccountMenu{}};
        ui.frames(app, 2);
        app.next_screen = Screen{Screen::Launcher{}};
        ui.frames(app, 2);
        // made() keeps every texture ever created, alive() counts those not yet released. Checking
        // both also catches a picture that is released and made again, which would leave alive()
        // at 4.
        EXPECT_EQ(ui.textures().made().size(), 4u);
        EXPECT_EQ(ui.textures().alive(), 4);
    }
    EXPECT_EQ(ui.textures().alive(), 0) << "released with the application state";
}

// Stored bytes that a test can swap between damaged and intact.
struct SwitchableBytes {
    // The state is static because read has to be a plain function whose address can replace
    // TileImage::bytes. The span does not own its bytes, so the vector behind it must live as long
    // as frames are drawn.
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
    // XOR with a non-zero value changes each byte it touches, and the loop starts at index 0, so a
    // leading signature is hit as well: 0x89 would become 0xd3.
    for (std::size_t i = 0; i < out.size(); i += 7) out[i] ^= 0x5a;
    return out;
}

TEST(TilePictures, ADamagedPictureShowsTheEmojiAndIsTriedAgainNextFrame) {
    for (const auto& tile : LAUNCHER_TILES) {
        SCOPED_TRACE(tile.title);
        const std::span<const unsigned char> intact = tile.image->bytes();
        const std::vector<unsigned char> broken = damaged(intact);
        // Works on a copy, so the shared tile table keeps its real byte source for the other
        // tests.
        TileImage image = *tile.image;
        image.bytes = &SwitchableBytes::read;
        SwitchableBytes::current = broken;
        // The counter is static and would otherwise go on from the previous tile.
        SwitchableBytes::reads = 0;

        HeadlessUi ui;
        std::optional<ui::Texture> slot;
        const auto draw = [&] {
            // A named object, so that the width of 265 is still in force while draw_tile runs.
            const ui::RegionWidth cell(265.f);
            draw_tile(tile, image, slot);
        };
        // Counts by name because the fallback glyph is a texture too and appears in the same list.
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
        // The middle of the 265-point cell, shifted by the window's left padding: with a padding
        // of 8 it would be 132.5 + 8 = 140.5.
        EXPECT_NEAR(centre_x(emoji), 265.f * 0.5f + ImGui::GetStyle().WindowPadding.x, 1.f);
        // The slot stays empty after a failure, and that is what makes the next frame read the
        // bytes again.
        EXPECT_FALSE(slot.has_value());
        EXPECT_EQ(SwitchableBytes::reads, 1);

        ui.frame(draw);
        EXPECT_EQ(SwitchableBytes::reads, 2) << "tried again";
        EXPECT_NE(ui.find(Role::Label, tile.fallback_emoji), nullptr);

        // From here the bytes are intact: the third read fills the slot, and the two frames after
        // that draw from it without reading.
        SwitchableBytes::current = intact;
        ui.frame(draw);
        EXPECT_EQ(SwitchableBytes::reads, 3);
        EXPECT_TRUE(slot.has_value());
        EXPECT_NE(ui.find(Role::Image, image.id), nullptr);
        EXPECT_EQ(ui.find(Role::Label, tile.fallback_emoji), nullptr);

        ui.frame(draw);
        ui.frame(draw);
        EXPECT_EQ(SwitchableBytes::reads, 3) << "decoded once";
        EXPECT_EQ(pictures_made(), 1);
    }
}

// One UI serves all the tiles, so its list of textures grows from tile to tile and has to be
// filtered by glyph name.
TEST(TilePictures, TheFallbackGlyphIsTheEmojiItselfMadeOnce) {
    HeadlessUi ui;
    for (const auto& tile : LAUNCHER_TILES) {
        SCOPED_TRACE(tile.title);
        const std::vector<unsigned char> broken = damaged(tile.image->bytes());
        TileImage image = *tile.image;
        image.bytes = &SwitchableBytes::read;
        SwitchableBytes::current = broken;
        std::optional<ui::Texture> slot;
        // The picture fails in each of the three frames, so the emoji is drawn three times, yet
        // its texture may be made only once.
        for (int i = 0; i < 3; ++i) ui.frame([&] { draw_tile(tile, image, slot); });

        char name[32];
        // At least four hexadecimal digits, more if needed: 0x1F30D gives "emoji U+1F30D". Even
        // eight digits fit the buffer easily.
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
            for (std::size_t p = 0; p < m.pixels.size(); p += 4) {
                white =
                    white && m.pixels[p] == 255 && m.pixels[p + 1] == 255 && m.pixels[p + 2] == 255;
                // Only pixels more than about half opaque count, so faint edges do not pass for a
                // glyph. For a 40 by 40 texture more than 160 are needed.
                if (m.pixels[p + 3] > 128) ++covered;
            }
            EXPECT_TRUE(white);
            EXPECT_GT(covered, m.width * m.height / 10) << "a glyph, not an empty box";
        }
        EXPECT_EQ(made, 1);
    }
}

}  // namespace
