// The launcher page drawn headless through the real per-frame update: the
// grid's geometry and each tile's look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "pages/home/launcher_grid.hpp"
#include "pages/home/launcher_tile.hpp"
#include "pages/home/tile_actions.hpp"
#include "support/headless_ui.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"
#include "ui/frame.hpp"
#include "ui/widgets.hpp"

using pages::home::LAUNCHER_TILES;
using pages::home::LauncherTile;

using app::LauncherApp;

using testing_support::HeadlessUi;
using ui::Role;
using ui::WidgetInfo;

namespace {

constexpr float kEps = 0.51f;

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

TileView view_of(const HeadlessUi& ui, const LauncherTile& tile) {
    TileView v;
    v.button = ui.get(Role::Button, tile.button_text);
    v.title = ui.get(Role::Label, tile.title);
    v.subtitle = ui.get(Role::Label, tile.subtitle);
    const WidgetInfo* picture = ui.find(Role::Image, tile.image->id);
    if (!picture) picture = ui.find(Role::Label, tile.fallback_emoji);
    if (picture) v.picture = *picture;
    // The tile's frame: the smallest frame around its button.
    const WidgetInfo* best = nullptr;
    for (const WidgetInfo* f : ui.find_all(Role::Frame))
        if (contains(*f, v.button) &&
            (!best || f->width() * f->height() < best->width() * best->height()))
            best = f;
    if (best) v.frame = *best;
    return v;
}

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
        const float tile_width = (right - left - 24.f) * 0.5f;

        for (const auto& tile : t) EXPECT_NEAR(tile.frame.width(), tile_width, kEps);
        EXPECT_NEAR(t[0].frame.min.x, left, kEps);
        EXPECT_NEAR(t[1].frame.max.x, right, kEps);
        EXPECT_NEAR(t[1].frame.min.x - t[0].frame.max.x, 24.f, kEps);
        EXPECT_NEAR(t[2].frame.min.x, t[0].frame.min.x, kEps) << "left column aligned";
        EXPECT_NEAR(t[3].frame.min.x, t[1].frame.min.x, kEps) << "right column aligned";
        EXPECT_NEAR(t[0].frame.min.y, t[1].frame.min.y, kEps);
        EXPECT_NEAR(t[2].frame.min.y, t[3].frame.min.y, kEps);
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

        // Centred in the frame, in order: the frame's 18-point margin and the
        // 8-point gap above the picture; then gaps of 10, 4 and 10 points,
        // each on top of the 3-point item spacing.
        for (const WidgetInfo* w : {&v.picture, &v.title, &v.subtitle, &v.button})
            EXPECT_NEAR(centre_x(*w), centre_x(v.frame), 1.f) << w->label;
        EXPECT_NEAR(v.picture.min.y - v.frame.min.y, 26.f, kEps);
        EXPECT_NEAR(v.title.min.y - v.picture.max.y, 13.f, kEps);
        EXPECT_NEAR(v.subtitle.min.y - v.title.max.y, 7.f, kEps);
        EXPECT_NEAR(v.button.min.y - v.subtitle.max.y, 13.f, kEps);

        // The content is shorter than 180 points: the frame holds 180 plus its
        // margins, and the spare room is left at the bottom.
        EXPECT_NEAR(v.frame.height(), 180.f + 36.f, kEps);
        EXPECT_LT(v.button.max.y + spacing + 8.f, v.frame.max.y - 18.f - 1.f);
    }
}

TEST(LauncherTile, AWrappingSubtitleChangesOnlyItsOwnTile) {
    // Tile 3 has the longest subtitle. Pick a window width at which it has to
    // wrap while tile 2's (the other one in its row) still fits on one line.
    const LauncherTile& wrapping = LAUNCHER_TILES[3];
    const LauncherTile& neighbour = LAUNCHER_TILES[2];
    float long_width = 0, short_width = 0, outside = 0;
    {
        HeadlessUi ui;
        LauncherApp app;
        ui.frame(app);
        long_width = ui::label_size(wrapping.subtitle, 14.f, FLT_MAX).x;
        for (const auto& tile : LAUNCHER_TILES)
            if (&tile != &wrapping)
                short_width = std::max(short_width, ui::label_size(tile.subtitle, 14.f, FLT_MAX).x);
        // Window width less the width two tile contents take.
        const auto t = tiles_of(ui);
        outside = 650.f - 2 * (t[0].frame.width() - 40.f);
    }
    ASSERT_GT(long_width - short_width, 6.f);
    const float content_width = std::floor((long_width + short_width) * 0.5f);
    ASSERT_GE(content_width, 180.f) << "the button still fits";

    HeadlessUi ui({outside + 2 * content_width, 680.f});
    LauncherApp app;
    ui.frame(app);
    const auto t = tiles_of(ui);
    const TileView& tall = t[wrapping.index];
    const TileView& other = t[neighbour.index];
    EXPECT_NEAR(tall.frame.width() - 40.f, content_width, 1.f);
    const float line = other.subtitle.height();
    EXPECT_NEAR(tall.subtitle.height(), 2 * line, kEps) << "the subtitle wraps";
    EXPECT_NEAR(other.frame.height(), 216.f, kEps) << "the neighbour keeps its height";
    // The wrapping tile holds its content, which ends 8 points below the
    // button, inside its 18-point margins, and is at least 180 high: the
    // extra line moves its button down and makes it taller only where the
    // content outgrows those 180 points.
    EXPECT_NEAR(tall.button.min.y - other.button.min.y, line, kEps)
        << "its button moves down a line";
    const float tall_content = tall.button.max.y + 8.f - (tall.frame.min.y + 18.f);
    EXPECT_NEAR(tall.frame.height(), std::max(tall_content, 180.f) + 36.f, kEps);
    EXPECT_NEAR(tall.frame.min.y, other.frame.min.y, kEps);
    EXPECT_NEAR(t[0].frame.height(), 216.f, kEps);
    EXPECT_NEAR(t[1].frame.height(), 216.f, kEps);
}

}  // namespace
