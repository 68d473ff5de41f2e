#pragma once
// Runs the real per-frame update in a Dear ImGui context without a renderer:
// fonts built, display 650 × 680, input injected frame by frame. Its frame
// context is made current with the toolkit's at construction and each frame. Widgets are
// found by role and label through the frame's widget record.
#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher_app.hpp"
#include "ui/access_note.hpp"
#include "ui/frame_context.hpp"
#include "ui/texture.hpp"
#include "ui/widget_record.hpp"

namespace testing_support {

// Textures that live only in memory; records what was made and what is alive.
class FakeTextureBackend final : public ui::TextureBackend {
  public:
    struct Made {
        std::string name;
        std::uint32_t width, height;
        ui::TextureOptions options;  // mip_levels cleared: they live only during the call
        std::vector<std::uint8_t> pixels;
        std::size_t mip_levels_given = 0;  // levels made beforehand and handed over
    };
    std::optional<ui::Texture> create(std::string_view name, const images::RgbaImage& image,
                                      const ui::TextureOptions& options) override;
    const std::vector<Made>& made() const { return made_; }
    int alive() const { return *alive_; }

  private:
    std::vector<Made> made_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::uintptr_t next_id_ = 1;
};

class HeadlessUi {
  public:
    explicit HeadlessUi(ImVec2 display = {650.f, 680.f});
    ~HeadlessUi();
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // One frame of the application (or of any drawing code).
    void frame(app::LauncherApp& app);
    void frame(const std::function<void()>& draw);
    void frames(app::LauncherApp& app, int count);

    // The widgets of the last frame drawn.
    const std::vector<ui::WidgetInfo>& widgets() const;
    const ui::WidgetInfo* find(ui::Role role, std::string_view label) const;
    std::vector<const ui::WidgetInfo*> find_all(ui::Role role) const;
    // Fails the current test when the widget is missing.
    const ui::WidgetInfo& get(ui::Role role, std::string_view label) const;

    // A primary click on the widget's centre: press in one frame, release in
    // the next. Returns after the release frame.
    void click(app::LauncherApp& app, ui::Role role, std::string_view label);
    void click_at(app::LauncherApp& app, ImVec2 point);
    // Text typed into whatever has the keyboard focus (one frame).
    void type_text(app::LauncherApp& app, std::string_view utf8);
    // A key pressed in one frame and released in the next (index: SDL scancode).
    void press_key(app::LauncherApp& app, int key_index, bool shift = false);
    void move_mouse(ImVec2 point);
    // One frame in which a screen reader's action reaches the widgets (the
    // window hands over one a frame); not taken, it is dropped after it.
    void reader_action(app::LauncherApp& app, ui::ReaderAction action);
    void reader_action(const std::function<void()>& draw, ui::ReaderAction action);

    FakeTextureBackend& textures() { return textures_; }
    ui::FrameContext& context() { return frame_; }
    // This context's fonts; add_noted_glyphs between frames, as the window does.
    ui::FontSet& fonts() { return frame_.fonts; }
    int frames_drawn() const { return frames_drawn_; }

  private:
    void run_frame(const std::function<void()>& draw);
    ImGuiContext* context_;
    ui::FrameContext frame_;
    FakeTextureBackend textures_;
    int frames_drawn_ = 0;
};

}  // namespace testing_support
