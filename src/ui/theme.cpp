#include "ui/theme.hpp"

#include "ui/colours.hpp"

namespace ui {

ImGuiStyle build_theme() {
    ImGuiStyle style;
    ImGui::StyleColorsLight(&style);

    // Spacing and sizes.
    style.ItemSpacing = {8.f, 3.f};
    style.ItemInnerSpacing = {8.f, 3.f};
    style.FramePadding = {4.f, 1.f};  // button text margin
    style.WindowPadding = {0.f, 0.f};
    style.WindowBorderSize = 0.f;
    style.TouchExtraPadding = {0.f, 0.f};
    style.DisabledAlpha = 0.5f;

    // Interactive widgets are rounded by 10 in every state; the
    // non-interactive look (cards and panels derived from it) by 2.
    style.FrameRounding = 10.f;
    style.GrabRounding = 10.f;
    style.WindowRounding = 2.f;
    style.ChildRounding = 2.f;
    style.PopupRounding = 2.f;
    style.FrameBorderSize = 0.f;  // text fields draw their own outline for each state

    auto set = [&](ImGuiCol c, ImU32 v) { style.Colors[c] = to_vec4(v); };
    set(ImGuiCol_Text, NORMAL_TEXT);
    set(ImGuiCol_TextDisabled, gray(140));
    set(ImGuiCol_WindowBg, gray(248));
    set(ImGuiCol_ChildBg, rgba(0, 0, 0, 0));
    set(ImGuiCol_Border, gray(190));
    set(ImGuiCol_BorderShadow, rgba(0, 0, 0, 0));
    set(ImGuiCol_FrameBg, WHITE);
    set(ImGuiCol_FrameBgHovered, WHITE);
    set(ImGuiCol_FrameBgActive, WHITE);
    set(ImGuiCol_Button, gray(230));
    set(ImGuiCol_ButtonHovered, gray(220));
    set(ImGuiCol_ButtonActive, gray(165));
    set(ImGuiCol_Header, rgb(144, 209, 255));
    set(ImGuiCol_HeaderHovered, gray(220));
    set(ImGuiCol_HeaderActive, gray(165));
    set(ImGuiCol_Separator, gray(190));
    set(ImGuiCol_TextSelectedBg, rgb(144, 209, 255));
    set(ImGuiCol_NavHighlight, rgb(0, 83, 125));
    return style;
}

void install_theme() {
    ImGui::GetStyle() = build_theme();
    ImGuiIO& io = ImGui::GetIO();
    // An idle window draws nothing, so nothing may blink.
    io.ConfigInputTextCursorBlink = false;
    io.IniFilename = nullptr;  // nothing is saved between runs
    io.LogFilename = nullptr;
}

}  // namespace ui
