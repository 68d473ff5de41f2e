#include "ui/fonts/fonts.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/fonts/font_atlas.hpp"
#include "ui/fonts/missing_glyphs.hpp"
#include "ui/fonts/system_fonts.hpp"

namespace ui {
namespace {

// The fonts of the atlas in use, what it was built from, and the characters
// noted since it was built.
struct FontState {
    std::vector<LoadedFont> fonts;
    FontPlan plan;
    std::vector<ImWchar> noted;
    std::vector<float> noted_sizes;
    std::vector<ImWchar> unavailable;  // sorted: no font on the machine has them
};
FontState g_state;

void use_fonts(std::vector<LoadedFont> fonts, const FontPlan& plan) {
    g_state.fonts = std::move(fonts);
    g_state.plan = plan;
    g_state.noted.clear();
    g_state.noted_sizes.clear();
    ImGuiIO& io = ImGui::GetIO();
    io.FontDefault = g_state.fonts.empty() ? nullptr : g_state.fonts.front().font;
    io.FontGlobalScale = 1.f / plan.pixel_scale;
}

const LoadedFont* loaded_font(float points) {
    const LoadedFont* best = nullptr;
    float best_distance = 1e9f;
    for (const auto& f : g_state.fonts) {
        const float d = std::fabs(f.points - points);
        if (d < best_distance) {
            best_distance = d;
            best = &f;
        }
    }
    return best;
}

bool unavailable(ImWchar c) {
    return std::binary_search(g_state.unavailable.begin(), g_state.unavailable.end(), c);
}

template <class T>
void add_once(std::vector<T>& to, T value) {
    if (std::find(to.begin(), to.end(), value) == to.end()) to.push_back(value);
}

bool planned(const FontPlan& plan, ImWchar c) {
    const auto holds = [c](const std::vector<ImWchar>& characters) {
        return std::find(characters.begin(), characters.end(), c) != characters.end();
    };
    return holds(plan.noto_extras) || holds(plan.symbol_extras) ||
           std::any_of(plan.system_faces.begin(), plan.system_faces.end(),
                       [&](const SystemFontFace& f) { return holds(f.characters); });
}

std::size_t planned_count(const FontPlan& plan) {
    std::size_t n =
        plan.noto_extras.size() + plan.symbol_extras.size() + plan.extended_sizes.size();
    for (const SystemFontFace& f : plan.system_faces) n += f.characters.size();
    return n;
}

// Gives each noted character to Noto Sans, the built-in Symbola (emoji) or an
// installed face. True when
// the plan changed. A character that is planned for every size that noted it
// yet still missing could not be rasterised: it is given up.
bool plan_noted_characters(FontPlan& plan) {
    const std::size_t before = planned_count(plan);
    const bool new_sizes =
        std::any_of(g_state.noted_sizes.begin(), g_state.noted_sizes.end(), [&](float points) {
            return std::find(plan.extended_sizes.begin(), plan.extended_sizes.end(), points) ==
                   plan.extended_sizes.end();
        });
    std::vector<ImWchar> elsewhere;
    for (ImWchar c : g_state.noted) {
        if (planned(plan, c)) {
            if (!new_sizes) g_state.unavailable.push_back(c);
            continue;
        }
        if (noto_sans_has(c))
            plan.noto_extras.push_back(c);
        else if (built_in_symbola_has(c))
            plan.symbol_extras.push_back(c);
        else
            elsewhere.push_back(c);
    }
    for (SystemFontFace& found : system_fonts_covering(elsewhere)) {
        for (ImWchar c : found.characters) std::erase(elsewhere, c);
        auto same = std::find_if(plan.system_faces.begin(), plan.system_faces.end(),
                                 [&](const SystemFontFace& f) {
                                     return f.file == found.file && f.index == found.index;
                                 });
        if (same == plan.system_faces.end())
            plan.system_faces.push_back(std::move(found));
        else
            same->characters.insert(same->characters.end(), found.characters.begin(),
                                    found.characters.end());
    }
    g_state.unavailable.insert(g_state.unavailable.end(), elsewhere.begin(), elsewhere.end());
    std::sort(g_state.unavailable.begin(), g_state.unavailable.end());
    for (float points : g_state.noted_sizes) add_once(plan.extended_sizes, points);
    return planned_count(plan) != before;
}

}  // namespace

struct PreparedFonts::State {
    ImFontAtlas* atlas = nullptr;
    std::vector<LoadedFont> fonts;
    FontPlan plan;
    ~State() {
        if (atlas) IM_DELETE(atlas);
    }
};

PreparedFonts::PreparedFonts() = default;
PreparedFonts::~PreparedFonts() = default;
PreparedFonts::PreparedFonts(PreparedFonts&&) noexcept = default;
PreparedFonts& PreparedFonts::operator=(PreparedFonts&&) noexcept = default;

ImFontAtlas* PreparedFonts::atlas() const {
    return state_ ? state_->atlas : nullptr;
}

float PreparedFonts::pixel_scale() const {
    return state_ ? state_->plan.pixel_scale : 0.f;
}

PreparedFonts prepare_fonts(float pixel_scale) {
    PreparedFonts prepared;
    prepared.state_ = std::make_unique<PreparedFonts::State>();
    prepared.state_->plan.pixel_scale = pixel_scale > 0.f ? pixel_scale : 1.f;
    prepared.state_->atlas = IM_NEW(ImFontAtlas)();
    prepared.state_->fonts = build_font_atlas(*prepared.state_->atlas, prepared.state_->plan);
    return prepared;
}

void install_fonts(const PreparedFonts& fonts) {
    if (fonts.state_) use_fonts(fonts.state_->fonts, fonts.state_->plan);
}

void load_fonts(float pixel_scale) {
    FontPlan plan;
    plan.pixel_scale = pixel_scale > 0.f ? pixel_scale : 1.f;
    use_fonts(build_font_atlas(*ImGui::GetIO().Fonts, plan), plan);
}

ImFont* font(float points) {
    const LoadedFont* f = loaded_font(points);
    return f ? f->font : ImGui::GetFont();
}

void note_text(std::string_view utf8, float points) {
    const LoadedFont* f = loaded_font(points);
    if (!f) return;
    const auto has_glyph = [&](ImWchar c) {
        return f->font->FindGlyphNoFallback(c) != nullptr || unavailable(c);
    };
    if (collect_missing_glyphs(utf8, has_glyph, g_state.noted))
        add_once(g_state.noted_sizes, f->points);
}

bool add_noted_glyphs() {
    if (g_state.noted.empty()) return false;
    FontPlan plan = g_state.plan;
    if (!plan_noted_characters(plan)) {
        g_state.noted.clear();
        g_state.noted_sizes.clear();
        return false;
    }
    use_fonts(build_font_atlas(*ImGui::GetIO().Fonts, plan), plan);
    return true;
}

}  // namespace ui
