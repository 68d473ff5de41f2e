// Buttons, the text toggle and a field's hint in a headless toolkit context:
// text that needs shaping is drawn from shaped glyphs inside the widget
// (Arabic's lam and alef join into one glyph, Hindi's conjunct and vowel
// sign take fewer glyphs than characters), and Latin text keeps the
// toolkit's font with no shaped glyph drawn at all.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/headless_ui.hpp"
#include "ui/frame_context.hpp"
#include "ui/text/shaping_libraries.hpp"
#include "ui/widgets.hpp"

namespace {

using testing_support::HeadlessUi;

struct Quads {
    int shaped = 0;                             // quads drawn from shaped glyphs' pages
    ImVec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};  // where the shaped quads lie
};

// The text quads of the last frame (each quad: six indices of one texture).
Quads text_quads() {
    Quads quads;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.TextureId != ImGui::GetIO().Fonts->TexID) {
                quads.shaped += static_cast<int>(cmd.ElemCount / 6);
                for (unsigned e = 0; e < cmd.ElemCount; ++e) {
                    const ImVec2 p = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + e]].pos;
                    quads.min = {std::min(quads.min.x, p.x), std::min(quads.min.y, p.y)};
                    quads.max = {std::max(quads.max.x, p.x), std::max(quads.max.y, p.y)};
                }
            }
        }
    }
    return quads;
}

struct WidgetCase {
    const char* what;
    ui::Role role;
    std::function<void(const std::string&)> draw;
};

const WidgetCase WIDGETS[] = {
    {"button", ui::Role::Button, [](const std::string& text) { ui::button(text); }},
    {"toggle", ui::Role::Toggle,
     [](const std::string& text) {
         bool on = false;
         ui::text_toggle(text, on);
     }},
    {"hint", ui::Role::TextField,
     [](const std::string& text) {
         std::string empty;
         ui::text_field("field", empty, {text, false, 280.f});
     }},
};

struct TextCase {
    const char* script;
    std::string text;
    int characters;  // code points
};

const TextCase SHAPED_TEXTS[] = {
    {"Arabic", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", 4},  // salam: lam-alef is one glyph
    {"Hindi", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87", 6},
};

TEST(ShapedWidgets, TextThatNeedsShapingIsDrawnShapedInsideTheWidget) {
    ASSERT_TRUE(ui::wait_for_shaping()) << "the shaping libraries could not be opened";
    for (const WidgetCase& widget : WIDGETS) {
        for (const TextCase& text : SHAPED_TEXTS) {
            SCOPED_TRACE(std::string(widget.what) + " in " + text.script);
            HeadlessUi headless;
            headless.frame([&] { widget.draw(text.text); });
            const Quads quads = text_quads();
            EXPECT_GT(quads.shaped, 0) << "drawn without shaping";
            EXPECT_LT(quads.shaped, text.characters) << "a glyph a character: not shaped";
            const ui::WidgetInfo* info = nullptr;
            for (const ui::WidgetInfo& w : headless.widgets())
                if (w.role == widget.role) info = &w;
            ASSERT_NE(info, nullptr);
            EXPECT_GE(quads.min.x, info->min.x);
            EXPECT_LE(quads.max.x, info->max.x);
            EXPECT_GE(quads.min.y, info->min.y - 1.f);
            EXPECT_LE(quads.max.y, info->max.y + 1.f);
            if (widget.role == ui::Role::Button) {
                // Centred: as much room on the left of the ink as on its right.
                const float left = quads.min.x - info->min.x, right = info->max.x - quads.max.x;
                EXPECT_NEAR(left, right, 3.f);
            }
        }
    }
}

TEST(ShapedWidgets, LatinTextKeepsTheToolkitsFont) {
    for (const WidgetCase& widget : WIDGETS) {
        SCOPED_TRACE(widget.what);
        HeadlessUi headless;
        headless.frame([&] { widget.draw("Show Caf\xC3\xA9"); });
        const Quads quads = text_quads();
        EXPECT_EQ(quads.shaped, 0);
        EXPECT_FALSE(ui::frame_context().has_shaped_text()) << "no faces opened, nothing shaped";
    }
}

}  // namespace
