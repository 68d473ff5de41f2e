/*
 * Keeps the loaded fonts and extends them with characters that the texts turn out to need.
 * note_text collects what the nearest font lacks; add_noted_glyphs assigns those characters to a
 * font source, rebuilds the atlas from the larger plan and passes the result to use, which makes
 * it current and empties the notes. A rebuild clears the atlas, so ImFont pointers obtained before
 * it must not be kept.
 */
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

// Planning only ever adds entries, so comparing this total before and after shows whether the plan
// changed. Sizes count as well: a known character needed at a new size also calls for a rebuild.
std::size_t planned_count(const FontPlan& plan) {
    std::size_t n =
        plan.noto_extras.size() + plan.symbol_extras.size() + plan.extended_sizes.size();
    for (const SystemFontFace& f : plan.system_faces) n += f.characters.size();
    return n;
}

}  // namespace

// Owns the atlas; the pointers in `fonts` lead into it and die with it.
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

// Takes over the font table and the plan but not the atlas, which the PreparedFonts still owns. It
// must therefore outlive its use here, and the current context must be drawing from that same
// atlas.
void FontSet::install(const PreparedFonts& fonts) {
    if (fonts.state_) use(fonts.state_->fonts, fonts.state_->plan);
}

// Starts from a bare plan, so characters added for earlier texts are dropped until they are noted
// again.
void FontSet::load(float pixel_scale) {
    FontPlan plan;
    plan.pixel_scale = pixel_scale > 0.f ? pixel_scale : 1.f;
    use(build_font_atlas(*ImGui::GetIO().Fonts, plan), plan);
}

void FontSet::use(std::vector<LoadedFont> fonts, const FontPlan& plan) {
    fonts_ = std::move(fonts);
    plan_ = plan;
    noted_.clear();
    noted_sizes_.clear();
    ImGuiIO& io = ImGui::GetIO();
    io.FontDefault = fonts_.empty() ? nullptr : fonts_.front().font;
    io.FontGlobalScale = 1.f / plan.pixel_scale;
}

// Null when nothing is loaded. The result points into fonts_, so it is valid only until the next
// call of use.
const LoadedFont* FontSet::loaded_font(float points) const {
    const LoadedFont* best = nullptr;
    float best_distance = 1e9f;
    for (const auto& f : fonts_) {
        const float d = std::fabs(f.points - points);
        if (d < best_distance) {
            best_distance = d;
            best = &f;
        }
    }
    return best;
}

bool FontSet::unavailable(ImWchar c) const {
    return std::binary_search(unavailable_.begin(), unavailable_.end(), c);
}

ImFont* FontSet::font(float points) const {
    const LoadedFont* f = loaded_font(points);
    return f ? f->font : ImGui::GetFont();
}

void FontSet::note_text(std::string_view utf8, float points) {
    const LoadedFont* f = loaded_font(points);
    if (!f) return;
    // Characters already given up count as present; otherwise they would be noted again with every
    // text that contains them.
    const auto has_glyph = [&](ImWchar c) {
        return f->font->FindGlyphNoFallback(c) != nullptr || unavailable(c);
    };
    // Notes the loaded size rather than the requested one, because build_font_atlas matches
    // extended sizes by exact equality: text asked for at 15 points notes 14.
    if (collect_missing_glyphs(utf8, has_glyph, noted_)) add_once(noted_sizes_, f->points);
}

// Gives each noted character to Noto Sans, the built-in Symbola (emoji) or an
// installed face. True when the plan changed. A character that is planned
// for every size that noted it yet still missing could not be rasterised: it
// is given up.
bool FontSet::plan_noted_characters(FontPlan& plan) {
    const std::size_t before = planned_count(plan);
    // A planned character may be missing just because its size carries no extras yet. If it was
    // planned for 14 points and is now noted at 20, new_sizes is true and it is kept, to be built
    // at 20 as well.
    const bool new_sizes = std::any_of(noted_sizes_.begin(), noted_sizes_.end(), [&](float points) {
        return std::find(plan.extended_sizes.begin(), plan.extended_sizes.end(), points) ==
               plan.extended_sizes.end();
    });
    std::vector<ImWchar> elsewhere;
    for (ImWchar c : noted_) {
        if (planned(plan, c)) {
            if (!new_sizes) unavailable_.push_back(c);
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
        // Must run before `found` is moved from below. What is left in `elsewhere` after the loop
        // is covered by no font and is given up.
        for (ImWchar c : found.characters) std::erase(elsewhere, c);
        // Merging into an existing entry keeps one entry per face, so the build reads its file
        // once.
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
    unavailable_.insert(unavailable_.end(), elsewhere.begin(), elsewhere.end());
    // unavailable() uses a binary search, so the order must be restored after the additions above.
    std::sort(unavailable_.begin(), unavailable_.end());
    for (float points : noted_sizes_) add_once(plan.extended_sizes, points);
    return planned_count(plan) != before;
}

// Call it between frames, since ImGui locks the atlas while one is in progress. True means the
// atlas has new pixels, so its texture must be uploaded again.
bool FontSet::add_noted_glyphs() {
    if (noted_.empty()) return false;
    FontPlan plan = plan_;
    // Nothing new can be built, so the notes are dropped and the costly rebuild is skipped.
    if (!plan_noted_characters(plan)) {
        noted_.clear();
        noted_sizes_.clear();
        return false;
    }
    use(build_font_atlas(*ImGui::GetIO().Fonts, plan), plan);
    return true;
}

}  // namespace ui
