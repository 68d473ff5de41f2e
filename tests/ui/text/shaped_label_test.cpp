// Labels of shaped text in a headless toolkit context: Latin text keeps the
// toolkit's drawing, a long message of mixed scripts is laid out once and its
// glyph pages made once, and an emoji from a colour font keeps its colours
// whatever the text's colour.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>

#include "support/headless_ui.hpp"
#include "support/mixed_script_message.hpp"
#include "ui/colours.hpp"
#include "ui/frame_context.hpp"
#include "ui/text/shaping_libraries.hpp"
#include "ui/widgets.hpp"

namespace {

using testing_support::HeadlessUi;

int glyph_pages_made(const HeadlessUi& ui_) {
    const auto& made = const_cast<HeadlessUi&>(ui_).textures().made();
    return static_cast<int>(std::count_if(made.begin(), made.end(), [](const auto& m) {
        return m.name.rfind("glyph page", 0) == 0;
    }));
}

TEST(ShapedLabel, LatinTextIsDrawnByTheToolkitsFont) {
    HeadlessUi headless;
    headless.frame(
        [] { ui::label("Connecting to server... Caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97"); });
    EXPECT_EQ(glyph_pages_made(headless), 0);
    EXPECT_FALSE(ui::frame_context().has_shaped_text()) << "no faces opened, nothing shaped";
}

TEST(ShapedLabel, ALongMessageIsLaidOutOnceAndItsGlyphPagesMadeOnce) {
    // The shaping libraries open before the frames here (while they open, a
    // window's frames keep the text's place unseen: the window tests).
    ASSERT_TRUE(ui::wait_for_shaping());
    HeadlessUi headless;
    const std::string message = testing_support::mixed_script_message();
    headless.frame([&] { ui::label(message); });
    const int pages = glyph_pages_made(headless);
    EXPECT_GE(pages, 1);
    for (int i = 0; i < 5; ++i) headless.frame([&] { ui::label(message); });
    EXPECT_EQ(ui::frame_context().shaped_text().layouts_made(), 1u);
    EXPECT_EQ(glyph_pages_made(headless), pages);
    // It wraps at the page's width into many lines.
    const ui::WidgetInfo& label = headless.get(ui::Role::Label, message);
    EXPECT_LE(label.max.x - label.min.x, 650.f);
    EXPECT_GT(label.max.y - label.min.y, 40 * ui::BODY_TEXT_SIZE);
}

TEST(ShapedLabel, ColourEmojiKeepTheirColoursUnderAnyTextColour) {
    HeadlessUi headless;
    ui::FontFaces& faces = ui::frame_context().shaped_text().faces();
    const char32_t grinning[] = {0x1F600};
    const std::uint32_t face = faces.faces_for(grinning)[0];
    if (face == ui::NO_FACE || !faces.face(face).colour())
        GTEST_SKIP() << "no colour emoji font installed (fonts-noto-color-emoji)";

    const std::string text = "\xF0\x9F\x98\x80";
    ui::LabelStyle pink;
    pink.colour = ui::rgb(229, 34, 156);
    headless.frame([&] { ui::label(text, pink); });
    // The glyph's pixels hold colours of their own.
    const auto& made = headless.textures().made();
    const auto page = std::find_if(made.rbegin(), made.rend(), [](const auto& m) {
        return m.name.rfind("glyph page", 0) == 0;
    });
    ASSERT_NE(page, made.rend());
    int coloured = 0;
    for (std::size_t i = 0; i + 3 < page->pixels.size(); i += 4) {
        const int r = page->pixels[i], g = page->pixels[i + 1], b = page->pixels[i + 2];
        if (page->pixels[i + 3] > 128 && (std::abs(r - g) > 40 || std::abs(g - b) > 40)) ++coloured;
    }
    EXPECT_GT(coloured, 20);
    // And the quads that draw it are not tinted: white, the text's alpha.
    const ImDrawData* data = ImGui::GetDrawData();
    int glyph_vertices = 0;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.TextureId == ImGui::GetIO().Fonts->TexID) continue;
            for (unsigned e = 0; e < cmd.ElemCount; ++e) {
                const ImDrawVert& v = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + e]];
                EXPECT_EQ(v.col, IM_COL32_WHITE);
                ++glyph_vertices;
            }
        }
    }
    EXPECT_GT(glyph_vertices, 0);
}

}  // namespace
