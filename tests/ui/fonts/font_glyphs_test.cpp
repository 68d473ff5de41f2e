// Characters beyond the built-in ranges reach the font atlas: from the
// built-in Noto Sans (Greek, Cyrillic) or from the fonts installed on the
// machine (CJK, Hebrew), found through fontconfig, between frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless_ui.hpp"
#include "ui/fonts/font_atlas.hpp"
#include "ui/fonts/fonts.hpp"
#include "ui/frame_fonts.hpp"
#include "ui/fonts/missing_glyphs.hpp"
#include "ui/fonts/system_fonts.hpp"
#include "ui/widgets.hpp"

using app::LauncherApp;
using app::Screen;

namespace {

using testing_support::HeadlessUi;

constexpr const char* kUsernameHint =
    "4\xE2\x80\x93"
    "15 letters, numbers, spaces";
constexpr const char* kGreeting =
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "  // Привет
    "\xD0\xBC\xD0\xB8\xD1\x80 "                          // мир
    "\xCE\xB1\xCE\xB2\xCE\xB3";                          // αβγ
constexpr const char* kChinese = "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C";  // 你好世界
constexpr const char* kHebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";                   // שלום

std::vector<ImWchar> characters_of(const std::string& utf8) {
    std::vector<ImWchar> out;
    ui::collect_missing_glyphs(
        utf8, [](ImWchar) { return false; }, out);
    return out;
}

// Characters of `utf8` that `font` still draws with its fallback glyph.
std::vector<ImWchar> undrawn(const std::string& utf8, float points) {
    std::vector<ImWchar> out;
    for (ImWchar c : characters_of(utf8))
        if (!ui::font(points)->FindGlyphNoFallback(c)) out.push_back(c);
    return out;
}

#ifndef _WIN32
TEST(SystemFonts, FindsInstalledFacesForScriptsTheBuiltInFontLacks) {
    struct Case {
        const char* name;
        std::string text;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"chinese", kChinese, true},
        {"hebrew", kHebrew, true},
        {"unassigned U+0378", "\xCD\xB8", false},
    };
    for (const Case& c : cases) {
        const std::vector<ImWchar> wanted = characters_of(c.text);
        const auto faces = ui::system_fonts_covering(wanted);
        std::vector<ImWchar> found;
        for (const auto& face : faces) {
            EXPECT_TRUE(std::filesystem::is_regular_file(face.file)) << c.name << ": " << face.file;
            EXPECT_FALSE(face.characters.empty()) << c.name;
            found.insert(found.end(), face.characters.begin(), face.characters.end());
        }
        std::sort(found.begin(), found.end());
        std::vector<ImWchar> expected = c.covered ? wanted : std::vector<ImWchar>{};
        std::sort(expected.begin(), expected.end());
        // Every character is given to exactly one face.
        EXPECT_EQ(found, expected) << c.name;
    }
}

TEST(SystemFonts, SplitsAMixedRequestAndLeavesOutWhatNoFontHas) {
    const std::vector<ImWchar> wanted = {0x4F60, 0x05E9, 0x0378};
    std::vector<ImWchar> found;
    for (const auto& face : ui::system_fonts_covering(wanted))
        found.insert(found.end(), face.characters.begin(), face.characters.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<ImWchar>{0x05E9, 0x4F60}));
    EXPECT_TRUE(ui::system_fonts_covering({}).empty());
}
#endif

TEST(FontGlyphs, ServerMessageInCyrillicAndGreekIsAddedBetweenFrames) {
    HeadlessUi ui;
    const auto draw = [] { ui::label(kGreeting); };
    ui.frame(draw);
    EXPECT_EQ(undrawn(kGreeting, ui::BODY_TEXT_SIZE).size(), 10u) << "held before any need";
    ASSERT_TRUE(ui.fonts().add_noted_glyphs());
    EXPECT_TRUE(undrawn(kGreeting, ui::BODY_TEXT_SIZE).empty());
    // Each is a glyph of its own, not the fallback question mark.
    const ImFont* f = ui::font(ui::BODY_TEXT_SIZE);
    for (ImWchar c : characters_of(kGreeting)) EXPECT_NE(f->FindGlyph(c), f->FindGlyph('?'));

    // Once they are there, frames that draw the same text rebuild nothing.
    ui.frame(draw);
    ui.frame(draw);
    EXPECT_FALSE(ui.fonts().add_noted_glyphs());
    // Only the size that needed them grew; the large header sizes did not.
    EXPECT_FALSE(ui::font(80.f)->FindGlyphNoFallback(0x041F));
}

// Two toolkit contexts on one thread (two windows, or tests that make one
// after another): each draws with the fonts of its own atlas, and characters
// one of them adds stay its own.
TEST(FontGlyphs, EachToolkitContextKeepsItsOwnFonts) {
    HeadlessUi first;
    const ImFontAtlas* first_atlas = ImGui::GetIO().Fonts;
    HeadlessUi second;
    const ImFontAtlas* second_atlas = ImGui::GetIO().Fonts;
    ASSERT_NE(first_atlas, second_atlas);

    second.frame([] { ui::label(kGreeting); });
    ASSERT_TRUE(second.fonts().add_noted_glyphs());
    EXPECT_TRUE(undrawn(kGreeting, ui::BODY_TEXT_SIZE).empty());

    first.frame([&] {
        const ImFont* f = ui::font(ui::BODY_TEXT_SIZE);
        EXPECT_EQ(f->ContainerAtlas, first_atlas);
        EXPECT_EQ(f->FindGlyphNoFallback(0x041F), nullptr) << "added to the other context only";
        ui::label(kGreeting);
    });
    ASSERT_TRUE(first.fonts().add_noted_glyphs()) << "its own text asks for them again";
    EXPECT_TRUE(undrawn(kGreeting, ui::BODY_TEXT_SIZE).empty());
    EXPECT_EQ(ui::font(ui::BODY_TEXT_SIZE)->ContainerAtlas, first_atlas);

    second.frame([&] {
        EXPECT_EQ(ui::font(ui::BODY_TEXT_SIZE)->ContainerAtlas, second_atlas);
        EXPECT_EQ(ImGui::GetFont()->ContainerAtlas, second_atlas);
    });
    EXPECT_FALSE(second.fonts().add_noted_glyphs());
}

TEST(FontGlyphs, OtherSizesGetTheCharactersWhenTheyNeedThem) {
    HeadlessUi ui;
    ui.frame([] { ui::label(kGreeting); });
    ASSERT_TRUE(ui.fonts().add_noted_glyphs());
    EXPECT_FALSE(undrawn(kGreeting, 16.f).empty());
    ui.frame([] {
        ui::LabelStyle style;
        style.size = 16.f;
        ui::label(kGreeting, style);
    });
    ASSERT_TRUE(ui.fonts().add_noted_glyphs());
    EXPECT_TRUE(undrawn(kGreeting, 16.f).empty());
    EXPECT_TRUE(undrawn(kGreeting, ui::BODY_TEXT_SIZE).empty());
}

#ifndef _WIN32
TEST(FontGlyphs, ChineseAndHebrewComeFromInstalledFonts) {
    HeadlessUi ui;
    // Hebrew typed into a field (a label shapes it and draws it from glyphs
    // of its own; a field draws with the atlas).
    std::string typed = kHebrew;
    ui.frame([&] {
        ui::label(kChinese);
        ui::text_field("typed", typed, {});
    });
    ASSERT_TRUE(ui.fonts().add_noted_glyphs());
    EXPECT_TRUE(undrawn(kChinese, ui::BODY_TEXT_SIZE).empty());
    EXPECT_TRUE(undrawn(kHebrew, ui::BODY_TEXT_SIZE).empty());
    // The Latin text keeps its own glyphs, and the Cyrillic one is added later.
    const ImFont* f = ui::font(ui::BODY_TEXT_SIZE);
    EXPECT_NE(f->FindGlyphNoFallback('A'), nullptr);
    ui.frame([] { ui::label(kGreeting); });
    ASSERT_TRUE(ui.fonts().add_noted_glyphs());
    EXPECT_TRUE(undrawn(kGreeting, ui::BODY_TEXT_SIZE).empty());
    EXPECT_TRUE(undrawn(kChinese, ui::BODY_TEXT_SIZE).empty());
}

TEST(FontGlyphs, CharactersBeyondU10000ThatNoBuiltInFontHasComeFromInstalledFonts) {
    // Musical symbols (U+1D11E, U+1D122): not in the built-in fonts, in
    // Symbola and Noto Music as installed.
    const std::string music = "\xF0\x9D\x84\x9E \xF0\x9D\x84\xA2";
    ASSERT_FALSE(ui::noto_sans_has(0x1D11E));
    ASSERT_FALSE(ui::built_in_symbola_has(0x1D11E));
    HeadlessUi ui;
    ui.frame([&] { ui::label(music); });
    EXPECT_EQ(undrawn(music, ui::BODY_TEXT_SIZE).size(), 2u);
    ASSERT_TRUE(ui.fonts().add_noted_glyphs());
    EXPECT_TRUE(undrawn(music, ui::BODY_TEXT_SIZE).empty());
    const ImFont* f = ui::font(ui::BODY_TEXT_SIZE);
    EXPECT_NE(f->FindGlyph(0x1D11E), f->FindGlyph(0x1D122));
}
#endif

TEST(FontGlyphs, ACharacterNoFontHasIsAskedForOnlyOnce) {
    HeadlessUi ui;
    const auto draw = [] { ui::label("x\xCD\xB8y"); };  // U+0378 is unassigned
    int rebuilds = 0;
    for (int i = 0; i < 5; ++i) {
        ui.frame(draw);
        if (ui.fonts().add_noted_glyphs()) ++rebuilds;
    }
    EXPECT_LE(rebuilds, 1);
}

TEST(FontGlyphs, TypedAndPastedTextInAFieldReachesTheAtlas) {
    HeadlessUi ui;
    LauncherApp app;
    app.next_screen = Screen{Screen::CreateAccount{}};
    ui.frames(app, 2);
    ui.click(app, ui::Role::TextField, kUsernameHint);
    const std::string typed = "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F";  // Женя
    ui.type_text(app, typed);
    ASSERT_EQ(ui.get(ui::Role::TextField, kUsernameHint).text, typed);
    ASSERT_TRUE(ui.fonts().add_noted_glyphs());
    EXPECT_TRUE(undrawn(typed, ui::BODY_TEXT_SIZE).empty());

    const std::string pasted = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";  // Ωμέγα
    ImGui::SetClipboardText(pasted.c_str());
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    ui.press_key(app, io.KeyMap[ImGuiKey_V]);
    io.KeyCtrl = false;
    ASSERT_EQ(ui.get(ui::Role::TextField, kUsernameHint).text, typed + pasted);
    ASSERT_TRUE(ui.fonts().add_noted_glyphs());
    EXPECT_TRUE(undrawn(pasted, ui::BODY_TEXT_SIZE).empty());
}

}  // namespace
