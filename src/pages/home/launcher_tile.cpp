/*
 * Draws one launcher tile per call and reports whether its button was activated, leaving the
 * action to the caller. launcher_tile finds the row and its texture slot, and draw_tile stacks
 * picture, texts and button inside an accessibility group and a frame. What lasts between frames
 * is in the caller's TileTextures: the first successful draw fills an empty slot, and until then
 * the emoji stands in.
 */
#include "pages/home/launcher_tile.hpp"

#include "i18n/translate.hpp"
#include "pages/home/tile_texture.hpp"
#include "ui/access_note.hpp"
#include "ui/colours.hpp"
#include "ui/emoji_label.hpp"
#include "ui/frame.hpp"
#include "ui/widgets.hpp"

namespace pages::home {

// A row's position is its tile number, and slot_of picks the texture slot by the same number, so
// reordering the rows means changing slot_of too. The texts stay in English here because draw_tile
// translates them on each draw.
const std::array<LauncherTile, 4> LAUNCHER_TILES{{
    {0, &NORVEL_PNG, "\U0001F4F1", U'\U0001F4F1', N_("Login with Handheld"),
     N_("Original experience"), N_("Launch Zelquin Sync"), ui::rgb(255, 153, 0),
     TileAction::LaunchSync},
    {1, &AWORLD_PNG, "\U0001F464", U'\U0001F464', N_("Login without Handheld"),
     N_("For those who don't own a handheld"), N_("Launch ActiveWorlds"), ui::rgb(56, 162, 234),
     TileAction::LaunchActiveWorlds},
    {2, &EMBLEM_SVG, "\U0001F9D2", U'\U0001F9D2', N_("Account Management"),
     N_("Create account or change password"), N_("Manage Account"), ui::rgb(0, 183, 74),
     TileAction::OpenAccountMenu},
    {3, &QORRA2_SVG, "\u25B6", U'\u25B6', N_("Emulate Handheld"),
     N_("Zelquin handhelds in your web browser"), N_("Open Qorra2"), ui::rgb(120, 86, 255),
     TileAction::OpenWebEmulator},
}};

namespace {

constexpr float kPictureSize = 40.f;

ui::FrameStyle tile_frame_style(float cell_width) {
    ui::FrameStyle style;
    style.inner = {20.f, 20.f, 18.f, 18.f};
    style.fill = ui::PANEL_FILL;
    style.outline = ui::PANEL_OUTLINE;
    style.outline_width = 1.f;
    style.corner_radius = 14.f;
    // This is the width of the content alone, so the side padding comes off first; otherwise the
    // frame would be wider than its cell by that padding.
    style.fixed_content_width = cell_width - style.inner.left - style.inner.right;
    style.min_content = {0.f, 180.f};
    return style;
}

void centred_label(const char* text, float size, ImU32 colour) {
    ui::LabelStyle style;
    style.size = size;
    style.colour = colour;
    style.centred = true;
    ui::label(text, style);
}

std::optional<ui::Texture>& slot_of(std::uint8_t index, TileTextures& textures) {
    switch (index) {
        case 0:
            return textures.norvel_texture;
        case 1:
            return textures.aworld_texture;
        case 2:
            return textures.emblem_texture;
        // Tile 3: the bounds-checked lookup in launcher_tile has already thrown for a larger
        // number.
        default:
            return textures.qorra2_texture;
    }
}

}  // namespace

bool draw_tile(const LauncherTile& tile, const TileImage& image, std::optional<ui::Texture>& slot,
               TilePicturePreload* preload) {
    // To a screen reader the tile is a group named by its title and
    // described by its subtitle, holding its button.
    const ui::AccessGroup group(i18n::tr(tile.title), i18n::tr(tile.subtitle));
    // The width is read before the frame opens, while the region is still the whole cell. Being
    // declared after the group, the frame also closes before it on return.
    const ui::Frame frame(tile_frame_style(ImGui::GetContentRegionAvail().x));

    ui::vertical_space(8.f);
    // The texture is made, on first use, just before the picture is drawn.
    if (const auto texture = tile_texture(slot, image, preload)) {
        ui::centre_next_item(kPictureSize);
        ui::image(*texture, {kPictureSize, kPictureSize}, image.id);
    } else {
        // A failed picture leaves its slot empty, so the next frame tries again.
        ui::emoji_label(tile.fallback_emoji, tile.fallback_code_point, kPictureSize, tile.accent);
    }
    ui::vertical_space(10.f);
    centred_label(i18n::tr(tile.title), 20.f, ui::STRONG_TEXT);
    ui::vertical_space(4.f);
    centred_label(i18n::tr(tile.subtitle), 14.f, ui::SECONDARY_TEXT);
    ui::vertical_space(10.f);

    ui::ButtonStyle button;
    button.text_size = 16.f;
    button.text_colour = ui::WHITE;
    button.fill = tile.accent;
    button.outline = ui::premultiplied_over(ui::BUTTON_OUTLINE_PREMULTIPLIED, tile.accent);
    button.outline_width = 1.f;
    button.corner_radius = 8.f;
    button.min_size = {180.f, 36.f};
    button.centred = true;
    const bool activated = ui::button(i18n::tr(tile.button_text), button);
    ui::vertical_space(8.f);
    return activated;
}

bool launcher_tile(std::uint8_t index, TileTextures& textures) {
    const LauncherTile& tile = LAUNCHER_TILES.at(index);
    // The number keeps the ImGui ids of different tiles apart, even where their texts are equal.
    ImGui::PushID(index);
    const bool activated = draw_tile(tile, *tile.image, slot_of(index, textures), textures.preload);
    ImGui::PopID();
    return activated;
}

}  // namespace pages::home
