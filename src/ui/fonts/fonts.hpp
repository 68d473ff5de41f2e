#pragma once
// The program's fonts: Noto Sans at every size the pages use, with the few
// symbols it lacks (arrows) merged in from Symbola. A character outside the
// built-in ranges (Greek, Cyrillic, CJK, …) is added to the atlas between
// frames once a text on screen needs it, from Noto Sans or else from the fonts
// installed on the machine. Fonts are rasterised at the display's pixel scale
// so text stays sharp; sizes stay in points.
#include <imgui.h>

#include <memory>
#include <string_view>
#include <vector>

#include "ui/fonts/font_atlas.hpp"

namespace ui {

inline constexpr float BODY_TEXT_SIZE = 12.5f;  // body and button text

// A font atlas built before any toolkit context exists (at start-up, on a
// worker thread while the window is being made). Hand atlas() to
// ImGui::CreateContext, then FontSet::install; keep this object until that
// context is destroyed.
class PreparedFonts {
  public:
    PreparedFonts();
    ~PreparedFonts();
    PreparedFonts(PreparedFonts&&) noexcept;
    PreparedFonts& operator=(PreparedFonts&&) noexcept;
    ImFontAtlas* atlas() const;
    float pixel_scale() const;

  private:
    friend PreparedFonts prepare_fonts(float pixel_scale);
    friend class FontSet;
    struct State;
    std::unique_ptr<State> state_;
};
// Builds the atlas's glyphs and pixels. Any thread, while no toolkit context
// is current on another (the toolkit's allocator counts into the current one).
PreparedFonts prepare_fonts(float pixel_scale);

// The fonts of one toolkit context: the ones it draws with, the plan they
// were built from, and the characters its texts have asked for since. One
// per context (the window's frame context holds the window's); every call is
// made while that toolkit context is current.
class FontSet {
  public:
    // Makes the prepared fonts this context's.
    void install(const PreparedFonts& fonts);
    // Builds the fonts into the context's own atlas (cleared first) and sets
    // the global font scale so that a font of N points draws N points high.
    void load(float pixel_scale);

    // The loaded font closest to `points` (the toolkit's current font when
    // none is loaded).
    ImFont* font(float points) const;

    // Text drawn at `points` this frame: characters its font lacks are noted
    // for add_noted_glyphs. ASCII costs one comparison a byte.
    void note_text(std::string_view utf8, float points);

    // Between frames (outside NewFrame … Render): rebuilds the context's
    // atlas with the noted characters, from Noto Sans or from an installed
    // font that has them; characters no font has are not asked for again.
    // True when the atlas was rebuilt: its texture must be made again before
    // drawing.
    bool add_noted_glyphs();

  private:
    void use(std::vector<LoadedFont> fonts, const FontPlan& plan);
    const LoadedFont* loaded_font(float points) const;
    bool unavailable(ImWchar c) const;
    bool plan_noted_characters(FontPlan& plan);

    std::vector<LoadedFont> fonts_;
    FontPlan plan_;
    std::vector<ImWchar> noted_;
    std::vector<float> noted_sizes_;
    std::vector<ImWchar> unavailable_;  // sorted: no font on the machine has them
};

}  // namespace ui
