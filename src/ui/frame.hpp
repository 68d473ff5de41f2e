#pragma once
// A frame drawn around content: margins, fill, outline, corner radius and an
// optional soft shadow. The background is drawn after the content has been
// laid out (on a layer below it), so the frame always fits what it holds.
#include <imgui.h>

#include <optional>

namespace ui {

struct Margins {
    float left = 0, right = 0, top = 0, bottom = 0;
    static Margins all(float m) { return {m, m, m, m}; }
    static Margins symmetric(float horizontal, float vertical) {
        return {horizontal, horizontal, vertical, vertical};
    }
};

struct Shadow {
    ImVec2 offset{0, 0};
    float blur = 0;
    ImU32 colour = 0;
};

struct FrameStyle {
    Margins inner;
    ImU32 fill = 0;
    std::optional<ImU32> outline;
    float outline_width = 1.f;
    float corner_radius = 0.f;
    std::optional<Shadow> shadow;
    // Content size: the content region is at least this large; a width of
    // `fixed_width` pins the content width (minimum and maximum).
    ImVec2 min_content{0, 0};
    std::optional<float> fixed_content_width;
};

// Pins the width of the region that follows the cursor (what wrapping,
// centring and "available width" see) for its lifetime.
class RegionWidth {
  public:
    explicit RegionWidth(float width);
    ~RegionWidth();
    RegionWidth(const RegionWidth&) = delete;
    RegionWidth& operator=(const RegionWidth&) = delete;

  private:
    float saved_content_max_x_;
    float saved_work_max_x_;
};

// Usage: { Frame f(style); ...content... }  — the frame is drawn when f ends.
class Frame {
  public:
    explicit Frame(const FrameStyle& style);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Width available to the content.
    float content_width() const { return content_width_; }

  private:
    FrameStyle style_;
    ImDrawListSplitter splitter_;
    ImVec2 outer_min_;
    float content_width_;
    std::optional<RegionWidth> region_;
};

// Draws a soft shadow for a rounded rectangle (a few widening translucent layers).
void draw_soft_shadow(ImDrawList* dl, ImVec2 min, ImVec2 max, float radius, const Shadow& shadow);

}  // namespace ui
