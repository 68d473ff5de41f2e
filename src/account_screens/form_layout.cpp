/*
 * Draws the parts of an account form anew each frame, editing the caller's strings and show flag
 * in place and keeping no state between frames. The caller draws the fields, then the button row,
 * then the status area, each below the last. A submit press is only returned: the caller starts
 * the request and sets the busy flag.
 */
#include "account_screens/form_layout.hpp"

#include <algorithm>
#include <cmath>

#include "page_chrome/page_chrome.hpp"
#include "ui/colours.hpp"
#include "ui/widgets.hpp"

namespace {

constexpr const char* kConnectingText = "Connecting to server...";
constexpr float kSpinnerSize = 18.f;

void field_label(const char* text) {
    ui::LabelStyle style;
    style.colour = ui::STRONG_TEXT;
    style.selectable = false;
    ui::label(text, style);
}

}  // namespace

void form_fields(std::span<const FormField> fields, bool& show_password) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FormField& field = fields[i];
        // The label is centred on its row against the toggle's frame height.
        if (field.show_toggle) ImGui::AlignTextToFramePadding();
        field_label(field.label);
        if (field.show_toggle) {
            ImGui::SameLine();
            ui::text_toggle(show_password ? "Hide" : "Show", show_password);
        }
        ui::TextFieldStyle style;
        style.hint = field.hint;
        // One flag unmasks all the password fields together; a field without `password` stays
        // readable either way.
        style.masked = field.password && !show_password;
        ui::text_field(field.label, *field.text, style);
        ui::vertical_space(i + 1 < fields.size() ? 10.f : 20.f);
    }
}

bool form_buttons(NextScreen& next_screen, const char* submit_text, ImU32 submit_fill,
                  bool submit_enabled) {
    back_button(next_screen);
    ImGui::SameLine(0.f, ImGui::GetStyle().ItemSpacing.x + 12.f);
    ui::ButtonStyle style;
    style.text_colour = ui::WHITE;
    style.fill = submit_fill;
    style.corner_radius = 8.f;
    style.min_size = {180.f, 36.f};
    return ui::button(submit_text, style, submit_enabled);
}

void status_area(bool busy, const std::optional<AccountRequestOutcome>& status) {
    // Busy comes first: the message of an earlier request stays stored but hidden while a new one
    // runs.
    if (busy) {
        ui::vertical_space(10.f);
        const float top = ImGui::GetCursorPosY();
        ui::spinner(kSpinnerSize);
        ImGui::SameLine();
        // The text is centred vertically against the spinner.
        const float text_height =
            ui::label_size(kConnectingText, ui::BODY_TEXT_SIZE, ImGui::GetContentRegionAvail().x).y;
        // Text 13 high starts floor((18 - 13) / 2) = 2 below `top`; text taller than the spinner
        // starts at `top`, since max stops a negative shift.
        ImGui::SetCursorPosY(top + std::max(0.f, std::floor((kSpinnerSize - text_height) / 2.f)));
        ui::LabelStyle style;
        style.colour = ui::rgb(80, 80, 80);
        ui::label(kConnectingText, style);
    } else if (status) {
        ui::vertical_space(10.f);
        ui::LabelStyle style;
        style.colour = status->success ? ui::SUCCESS_GREEN : ui::FAILURE_PINK;
        ui::label(status->message, style);
    }
}
