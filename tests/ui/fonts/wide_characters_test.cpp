// Characters beyond U+FFFF (emoji) as the toolkit holds them and as the fonts
// draw them: typed text keeps them as one character each, and a text that
// shows one gets its glyph between frames from the built-in Symbola. Runs on
// Linux and, cross-built, under Wine.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "ui/fonts/fonts.hpp"
#include "ui/fonts/missing_glyphs.hpp"

namespace {

constexpr char32_t kGameController = 0x1F3AE;  // 🎮
constexpr const char* kWelcome = "Welcome \xF0\x9F\x8E\xAE";

// A toolkit context with the program's fonts, and nothing drawn.
class FontContext {
  public:
    FontContext() {
        context_ = ImGui::CreateContext();
        ImGui::GetIO().DisplaySize = {650.f, 680.f};
        fonts_.load(1.f);
    }
    ~FontContext() { ImGui::DestroyContext(context_); }
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;
    ui::FontSet& fonts() { return fonts_; }

  private:
    ImGuiContext* context_;
    ui::FontSet fonts_;
};

TEST(WideCharacters, TypedTextKeepsEachCharacterBeyondU10000Whole) {
    static_assert(sizeof(ImWchar) == 4);
    FontContext context;
    ImGuiIO& io = ImGui::GetIO();
    // Two emoji, a letter beyond U+FFFF of another plane, and the last code point.
    io.AddInputCharactersUTF8("a\xF0\x9F\x8E\xAE\xF0\x9F\x98\x80\xF0\x90\x90\x80\xF4\x8F\xBF\xBF");
    const std::vector<ImWchar> queued(io.InputQueueCharacters.begin(),
                                      io.InputQueueCharacters.end());
    EXPECT_EQ(queued, (std::vector<ImWchar>{'a', 0x1F3AE, 0x1F600, 0x10400, 0x10FFFF}));
}

TEST(WideCharacters, AnEmojiInAServerMessageGetsItsOwnGlyphBetweenFrames) {
    FontContext context;
    for (float points : {ui::BODY_TEXT_SIZE, 16.f}) {
        SCOPED_TRACE(points);
        const ImFont* before = context.fonts().font(points);
        EXPECT_EQ(before->FindGlyphNoFallback(kGameController), nullptr) << "held before any need";

        context.fonts().note_text(kWelcome, points);
        ASSERT_TRUE(context.fonts().add_noted_glyphs());
        const ImFont* f = context.fonts().font(points);
        const ImFontGlyph* glyph = f->FindGlyphNoFallback(kGameController);
        ASSERT_NE(glyph, nullptr);
        // A drawn picture of its own: not the replacement character, not '?',
        // with ink and an advance about as wide as a capital letter or wider.
        EXPECT_NE(glyph, f->FindGlyph(0xFFFD));
        EXPECT_NE(glyph, f->FindGlyph('?'));
        EXPECT_GT(glyph->X1 - glyph->X0, 0.f);
        EXPECT_GT(glyph->Y1 - glyph->Y0, 0.f);
        EXPECT_GE(glyph->AdvanceX, f->FindGlyph('M')->AdvanceX * 0.8f);
        // The Latin text keeps its own glyphs.
        EXPECT_NE(f->FindGlyphNoFallback('W'), nullptr);

        // Drawn again, nothing more is needed.
        context.fonts().note_text(kWelcome, points);
        EXPECT_FALSE(context.fonts().add_noted_glyphs());
    }
}

TEST(WideCharacters, CharactersBeyondU10000ThatNoBuiltInFontHasAreNotAskedForAgain) {
    FontContext context;
    // U+E0001 (a language tag) is drawn by no font of the program; it may be
    // looked for once, and then never again.
    const char* tag = "x\xF3\xA0\x80\x81y";
    int rebuilds = 0;
    for (int i = 0; i < 4; ++i) {
        context.fonts().note_text(tag, ui::BODY_TEXT_SIZE);
        if (context.fonts().add_noted_glyphs()) ++rebuilds;
    }
    EXPECT_LE(rebuilds, 1);
}

}  // namespace
