#include "pages/home/launcher_grid.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "i18n/translate.hpp"
#include "pages/frame/page_chrome.hpp"
#include "pages/home/launcher_tile.hpp"
#include "ui/access_note.hpp"
#include "ui/colours.hpp"
#include "ui/frame.hpp"
#include "ui/layout_direction.hpp"
#include "ui/widgets.hpp"

namespace pages::home {

using pages::frame::header_label;
using pages::frame::Navigation;

namespace {
constexpr float kSpacing = 24.f;  // between the two columns and between the two rows
constexpr int kColumns = 2;
// Columns and rows are at least the style's interaction size.
constexpr float kMinColumnWidth = 40.f;
constexpr float kMinRowHeight = 18.f;
}  // namespace

void show_launcher_header() {
    // Both lines are one heading to a screen reader.
    // TRANSLATORS: the first line of the start page's header; the second line
    // is the game's name, "Zelquin Ruzevu", which stays as it is.
    header_label(i18n::tr("Welcome to"), 42.f, ui::STRONG_TEXT);
    ui::last_widget_note().heading = true;
    header_label("Zelquin Ruzevu", 80.f, ui::rgb(56, 162, 234));
    ui::last_widget_note().heading = true;
    ui::vertical_space(6.f);
}

void show_launcher_grid(TileTextures& textures, Navigation& navigation) {
    show_launcher_grid(textures, navigation, system_external_actions());
}

void show_launcher_grid(TileTextures& textures, Navigation& navigation,
                        const ExternalActions& external) {
    // Two columns and the gap between them span the width left where the grid begins.
    const float tile_width = (ImGui::GetContentRegionAvail().x - kSpacing) * 0.5f;
    const float column_width = std::max(tile_width, kMinColumnWidth);

    ImGui::PushID("launcher_grid");
    ImGui::BeginGroup();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float row_top = origin.y;
    for (std::uint8_t first = 0; first < LAUNCHER_TILES.size(); first += kColumns) {
        float row_bottom = row_top + kMinRowHeight;
        for (int column = 0; column < kColumns; ++column) {
            const auto index = static_cast<std::uint8_t>(first + column);
            // The first column stands at the start edge: the right, right to left.
            const int place = ui::right_to_left() ? kColumns - 1 - column : column;
            ImGui::SetCursorScreenPos({origin.x + place * (column_width + kSpacing), row_top});
            bool activated = false;
            {
                // The cell's width is fixed to the tile width, whatever the tile holds.
                const ui::RegionWidth cell(tile_width);
                ImGui::BeginGroup();
                activated = launcher_tile(index, textures);
                ImGui::EndGroup();
            }
            row_bottom = std::max(row_bottom, ImGui::GetItemRectMax().y);
            // The action runs at once, before the next cell is drawn.
            if (activated) run_tile_action(LAUNCHER_TILES[index].action, navigation, external);
        }
        row_top = row_bottom + kSpacing;
    }
    ImGui::EndGroup();
    ImGui::PopID();
}

}  // namespace pages::home
