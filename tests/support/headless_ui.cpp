/*
 * Stands in for a window, its input and its textures in tests. Setup supplies what a platform and
 * renderer backend would: display size, time step, key map, font atlas and texture creation. The
 * input helpers change ImGuiIO and then draw frames through run_frame, because ImGui takes up
 * input when a new frame starts. Lookups read the widget record that the last frame left, so a
 * frame has to be drawn before there is a widget to find or click.
 */
#include "support/headless_ui.hpp"

#include <gtest/gtest.h>

#include "ui/focus.hpp"
#include "ui/fonts/fonts.hpp"
#include "ui/theme.hpp"

using app::LauncherApp;
using images::RgbaImage;

namespace testing_support {

std::optional<ui::Texture> FakeTextureBackend::create(std::string_view name, const RgbaImage& image,
                                                      const ui::TextureOptions& options) {
    made_.push_back({std::string(name), image.width, image.height, options, image.pixels,
                     options.mip_levels.size()});
    made_.back().options.mip_levels = {};
    ++*alive_;
    // Ids start at 1, so a made texture never has the null id. The release callback holds its own
    // share of the counter, which keeps the count valid even if a texture outlives this backend.
    const auto id = reinterpret_cast<ImTextureID>(next_id_++);
    return ui::Texture(id, image.width, image.height, [alive = alive_](ImTextureID) { --*alive; });
}

HeadlessUi::HeadlessUi(ImVec2 display) : context_(ImGui::CreateContext()) {
    ImGui::SetCurrentContext(context_);
    ui::set_current_frame_context(&frame_);
    ui::install_theme();
    frame_.fonts.load(1.f);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = 1.f / 60.f;
    unsigned char* pixels;
    int w, h;
    // Asking for the pixels builds the font atlas, which NewFrame requires and a renderer backend
    // would normally trigger. The pixels themselves are not used.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    // The key indices the SDL backend uses (SDL scancodes).
    io.KeyMap[ImGuiKey_Tab] = ui::TAB_KEY_INDEX;
    // The right-hand numbers index io.KeysDown, the array press_key writes to: press_key(app, 80)
    // is seen by ImGui as the left arrow.
    io.KeyMap[ImGuiKey_LeftArrow] = 80;
    io.KeyMap[ImGuiKey_RightArrow] = 79;
    io.KeyMap[ImGuiKey_UpArrow] = 82;
    io.KeyMap[ImGuiKey_DownArrow] = 81;
    io.KeyMap[ImGuiKey_Home] = 74;
    io.KeyMap[ImGuiKey_End] = 77;
    io.KeyMap[ImGuiKey_Delete] = 76;
    io.KeyMap[ImGuiKey_Backspace] = 42;
    io.KeyMap[ImGuiKey_Space] = ui::SPACE_KEY_INDEX;
    io.KeyMap[ImGuiKey_Enter] = ui::RETURN_KEY_INDEX;
    io.KeyMap[ImGuiKey_Escape] = 41;
    io.KeyMap[ImGuiKey_Insert] = 73;
    io.KeyMap[ImGuiKey_KeyPadEnter] = ui::KEYPAD_ENTER_KEY_INDEX;
    io.KeyMap[ImGuiKey_A] = 4;
    io.KeyMap[ImGuiKey_C] = 6;
    io.KeyMap[ImGuiKey_V] = 25;
    io.KeyMap[ImGuiKey_X] = 27;
    io.KeyMap[ImGuiKey_Y] = 28;
    io.KeyMap[ImGuiKey_Z] = 29;
    ui::install_focus_keys();
    ui::set_texture_backend(&textures_);
    // Just outside the display, so nothing at the origin counts as hovered before a test moves the
    // mouse.
    io.MousePos = {-1.f, -1.f};
}

HeadlessUi::~HeadlessUi() {
    ImGui::DestroyContext(context_);
}

void HeadlessUi::run_frame(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    ui::set_current_frame_context(&frame_);
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    ++frames_drawn_;
}

void HeadlessUi::frame(LauncherApp& app) {
    run_frame([&] { app.update(); });
}

// Bare drawing code has no window or focus pass of its own, so this overload wraps it in both; the
// window covers the whole display, which makes window and display coordinates agree.
void HeadlessUi::frame(const std::function<void()>& draw) {
    run_frame([&] {
        ui::begin_widget_record();
        ui::begin_focus_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##test", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        draw();
        ImGui::End();
        ui::end_focus_frame();
    });
}

void HeadlessUi::reader_action(LauncherApp& app, ui::ReaderAction action) {
    ui::set_current_frame_context(&frame_);
    ui::set_reader_action(std::move(action));
    frame(app);
    ui::set_reader_action(std::nullopt);
}

void HeadlessUi::reader_action(const std::function<void()>& draw, ui::ReaderAction action) {
    // The action is set before run_frame switches contexts, so this object's frame context has to
    // be made current here first.
    ui::set_current_frame_context(&frame_);
    ui::set_reader_action(std::move(action));
    frame(draw);
    ui::set_reader_action(std::nullopt);
}

void HeadlessUi::frames(LauncherApp& app, int count) {
    for (int i = 0; i < count; ++i) frame(app);
}

const std::vector<ui::WidgetInfo>& HeadlessUi::widgets() const {
    return frame_.widgets.current;
}

// With duplicate labels the first in record order wins. The pointer refers into the frame's
// record, so do not keep it across another frame.
const ui::WidgetInfo* HeadlessUi::find(ui::Role role, std::string_view label) const {
    for (const auto& w : widgets())
        if (w.role == role && w.label == label) return &w;
    return nullptr;
}

std::vector<const ui::WidgetInfo*> HeadlessUi::find_all(ui::Role role) const {
    std::vector<const ui::WidgetInfo*> out;
    for (const auto& w : widgets())
        if (w.role == role) out.push_back(&w);
    return out;
}

const ui::WidgetInfo& HeadlessUi::get(ui::Role role, std::string_view label) const {
    const auto* w = find(role, label);
    if (!w) {
        // ADD_FAILURE does not stop the test, so the caller still needs a valid reference: a
        // static empty widget.
        ADD_FAILURE() << "no widget labelled \"" << label << "\" in the last frame";
        static const ui::WidgetInfo missing{};
        return missing;
    }
    return *w;
}

void HeadlessUi::move_mouse(ImVec2 point) {
    ImGui::GetIO().MousePos = point;
}

void HeadlessUi::click_at(LauncherApp& app, ImVec2 point) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    frame(app);  // hover first, as a real pointer would
    io.MouseDown[0] = true;
    frame(app);
    io.MouseDown[0] = false;
    frame(app);
}

void HeadlessUi::click(LauncherApp& app, ui::Role role, std::string_view label) {
    const auto* w = find(role, label);
    ASSERT_NE(w, nullptr) << "no widget labelled \"" << label << "\" to click";
    // The centre is worked out before click_at draws and renews the record: corners (10, 20) and
    // (110, 60) give (60, 40).
    click_at(app, {(w->min.x + w->max.x) * 0.5f, (w->min.y + w->max.y) * 0.5f});
}

void HeadlessUi::type_text(LauncherApp& app, std::string_view utf8) {
    // The copy adds the terminating null that a string_view need not have.
    ImGui::GetIO().AddInputCharactersUTF8(std::string(utf8).c_str());
    frame(app);
}

void HeadlessUi::press_key(LauncherApp& app, int key_index, bool shift) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = shift;
    io.KeysDown[key_index] = true;
    frame(app);
    // The release needs a frame of its own; without it, a second press of the same key would look
    // like one long hold.
    io.KeysDown[key_index] = false;
    io.KeyShift = false;
    frame(app);
}

}  // namespace testing_support
