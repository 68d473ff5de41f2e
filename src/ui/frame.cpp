/*
 * Draws a filled box, with optional outline and shadow, around the widgets submitted while a Frame
 * is alive. The constructor sends drawing to an upper channel and opens a group inset by the
 * padding; the destructor measures that group, paints the box in the lower channel and merges the
 * two. A Frame must therefore end while the window it began in is current.
 */
#include "ui/frame.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/widget_record.hpp"

namespace ui {

Frame::Frame(const FrameStyle& style) : style_(style) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The box's size is known only after the content, yet it must lie beneath it: content goes to
    // channel 1, leaving channel 0 for the destructor.
    splitter_.Split(dl, 2);
    splitter_.SetCurrentChannel(dl, 1);

    outer_min_ = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x - style_.inner.left - style_.inner.right;
    content_width_ = style_.fixed_content_width.value_or(avail);

    ImGui::SetCursorScreenPos({outer_min_.x + style_.inner.left, outer_min_.y + style_.inner.top});
    ImGui::BeginGroup();
    // Comes after the cursor move, since RegionWidth measures its right edge from the current
    // cursor.
    region_.emplace(content_width_);
    ImGui::PushItemWidth(content_width_);
}

// Moves the right edges of the window's content and work rectangles until destruction, so that
// widgets sized to the available width fit the frame. With the cursor at x 30 and a width of 200,
// both edges become 230.
RegionWidth::RegionWidth(float width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    saved_content_max_x_ = window->ContentRegionRect.Max.x;
    saved_work_max_x_ = window->WorkRect.Max.x;
    const float right = window->DC.CursorPos.x + width;
    window->ContentRegionRect.Max.x = right;
    window->WorkRect.Max.x = right;
}

RegionWidth::~RegionWidth() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->ContentRegionRect.Max.x = saved_content_max_x_;
    window->WorkRect.Max.x = saved_work_max_x_;
}

Frame::~Frame() {
    ImGui::PopItemWidth();
    region_.reset();
    ImGui::EndGroup();
    ImVec2 content_min = ImGui::GetItemRectMin();
    ImVec2 content_max = ImGui::GetItemRectMax();
    content_min = {outer_min_.x + style_.inner.left, outer_min_.y + style_.inner.top};
    // Widgets 180 wide, a content width of 200 and a minimum of 240 give 240; wider content
    // stretches the frame.
    content_max.x =
        std::max(content_max.x, content_min.x + std::max(content_width_, style_.min_content.x));
    // A fixed width wins over both the minimum and overflowing content.
    if (style_.fixed_content_width) content_max.x = content_min.x + *style_.fixed_content_width;
    content_max.y = std::max(content_max.y, content_min.y + style_.min_content.y);

    const ImVec2 outer_max{content_max.x + style_.inner.right, content_max.y + style_.inner.bottom};

    ImDrawList* dl = ImGui::GetWindowDrawList();
    splitter_.SetCurrentChannel(dl, 0);
    if (style_.shadow)
        draw_soft_shadow(dl, outer_min_, outer_max, style_.corner_radius, *style_.shadow);
    dl->AddRectFilled(outer_min_, outer_max, style_.fill, style_.corner_radius);
    if (style_.outline && style_.outline_width > 0)
        dl->AddRect(outer_min_, outer_max, *style_.outline, style_.corner_radius, 0,
                    style_.outline_width);
    splitter_.Merge(dl);

    // The frame takes its whole outer rectangle in the layout.
    ImGui::SetCursorScreenPos(outer_min_);
    ImGui::Dummy({outer_max.x - outer_min_.x, outer_max.y - outer_min_.y});

    WidgetInfo info;
    info.role = Role::Frame;
    // The record holds positions relative to the main viewport's corner, not screen coordinates.
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    info.min = {outer_min_.x - origin.x, outer_min_.y - origin.y};
    info.max = {outer_max.x - origin.x, outer_max.y - origin.y};
    record_widget(std::move(info));
}

void draw_soft_shadow(ImDrawList* dl, ImVec2 min, ImVec2 max, float radius, const Shadow& shadow) {
    // Approximates a Gaussian blur with layers that grow by one step each and
    // whose alphas add up to the shadow's alpha. The shadow is drawn only
    // outside the frame, so a translucent fill shows the page behind it and
    // not the shadow.
    const int layers = std::max(1, static_cast<int>(std::ceil(shadow.blur / 2.f)));
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(shadow.colour);
    // The outermost layer grows by half the blur: a blur of 8 gives 4 layers, 1 apart.
    const float step = shadow.blur / static_cast<float>(layers) * 0.5f;
    const float far = shadow.blur + std::fabs(shadow.offset.x) + std::fabs(shadow.offset.y) + 1.f;
    const ImVec4 outside[] = {
        {min.x - far, min.y - far, max.x + far, min.y},  // above
        {min.x - far, max.y, max.x + far, max.y + far},  // below
        {min.x - far, min.y, min.x, max.y},              // left
        {max.x, min.y, max.x + far, max.y},              // right
    };
    // The strips do not overlap, so the corners are not darkened by a second pass.
    for (const ImVec4& clip : outside) {
        dl->PushClipRect({clip.x, clip.y}, {clip.z, clip.w}, true);
        for (int i = layers; i >= 1; --i) {
            const float grow = step * static_cast<float>(i);
            // Weights rise inwards: 4 layers get 0.1, 0.2, 0.3 and 0.4 of the alpha, from largest
            // to smallest.
            const float a = c.w * 2.f / static_cast<float>(layers * (layers + 1)) *
                            static_cast<float>(layers - i + 1);
            dl->AddRectFilled({min.x + shadow.offset.x - grow, min.y + shadow.offset.y - grow},
                              {max.x + shadow.offset.x + grow, max.y + shadow.offset.y + grow},
                              ImGui::ColorConvertFloat4ToU32({c.x, c.y, c.z, a}), radius + grow);
        }
        dl->PopClipRect();
    }
}

}  // namespace ui
