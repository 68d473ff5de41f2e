#include "pages/account/form_layout.hpp"

#include <algorithm>
#include <cmath>

#include "i18n/translate.hpp"
#include "pages/frame/page_chrome.hpp"
#include "ui/access_note.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"
#include "ui/frame.hpp"
#include "ui/layout_direction.hpp"
#include "ui/widgets.hpp"

using pages::frame::account_page_frame_style;
using pages::frame::back_button;
using pages::frame::Navigation;

namespace pages::account {
namespace {

constexpr const char* kConnectingText = N_("Connecting to server...");
constexpr float kSpinnerSize = 18.f;

void field_label(const char* text) {
    ui::LabelStyle style;
    style.colour = ui::STRONG_TEXT;
    style.selectable = false;
    ui::label(text, style);
    ui::last_widget_note().hidden = true;  // the field's own name says it
}

void form_fields(std::span<const FormField> fields, bool& show_password) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FormField& field = fields[i];
        // The label is centred on its row against the toggle's frame height.
        if (field.show_toggle) ImGui::AlignTextToFramePadding();
        field_label(i18n::tr(field.label));
        if (field.show_toggle) {
            ui::same_line(ImGui::GetStyle().ItemSpacing.x);
            // TRANSLATORS: the toggle beside the password field that shows the
            // typed password ("Show") or masks it again ("Hide").
            ui::text_toggle(show_password ? i18n::tr("Hide") : i18n::tr("Show"), show_password);
        }
        ui::TextFieldStyle style;
        style.hint = i18n::tr(field.hint);
        style.masked = field.password && !show_password;
        ui::text_field(field.label, *field.text, style);  // the English text: an id, never shown
        ui::AccessNote& note = ui::last_widget_note();
        note.name = i18n::tr(field.label);
        note.secret = field.password;  // shown or not, a reader is told its length only
        ui::vertical_space(i + 1 < fields.size() ? 10.f : 20.f);
    }
}

bool form_buttons(Navigation& navigation, const FormSubmit& submit) {
    back_button(navigation);
    ui::same_line(ImGui::GetStyle().ItemSpacing.x + 12.f);
    ui::ButtonStyle style;
    style.text_colour = ui::WHITE;
    style.fill = submit.fill;
    style.corner_radius = 8.f;
    style.min_size = {180.f, 36.f};
    return ui::button(i18n::tr(submit.text), style, submit.enabled());
}

void status_area(const AccountRequest& request) {
    if (request.busy()) {
        ui::vertical_space(10.f);
        const float top = ImGui::GetCursorPosY();
        ui::spinner(kSpinnerSize);
        ui::same_line(ImGui::GetStyle().ItemSpacing.x);
        // The text is centred vertically against the spinner.
        const float text_height = ui::label_size(i18n::tr(kConnectingText), ui::BODY_TEXT_SIZE,
                                                 ui::available_width_at_start())
                                      .y;
        ImGui::SetCursorPosY(top + std::max(0.f, std::floor((kSpinnerSize - text_height) / 2.f)));
        ui::LabelStyle style;
        style.colour = ui::rgb(80, 80, 80);
        ui::label(i18n::tr(kConnectingText), style);
        ui::last_widget_note().busy = true;
    } else if (const auto& status = request.status()) {
        ui::vertical_space(10.f);
        ui::LabelStyle style;
        style.colour = status->success ? ui::SUCCESS_GREEN : ui::FAILURE_PINK;
        // The server's reply is shown as sent: aligned by its own direction.
        style.own_direction = true;
        ui::label(status->message, style);
        // A polite live region that keeps its id as its text changes, and
        // that tells a success from a failure besides the colour.
        ui::AccessNote& note = ui::last_widget_note();
        note.live = true;
        note.tone = status->success ? ui::StatusTone::Success : ui::StatusTone::Failure;
        note.key = ImGui::GetID("##status");
    }
}

}  // namespace

void show_account_form(std::span<const FormField> fields, bool& show_password,
                       const FormSubmit& submit, const AccountRequest& request,
                       Navigation& navigation) {
    const ui::Frame frame(account_page_frame_style());
    const ui::RegionWidth page(ImGui::GetContentRegionAvail().x);
    form_fields(fields, show_password);
    if (form_buttons(navigation, submit)) {
        // A submit consumes the keyboard's hold on the submit button: Enter or
        // Space does nothing more until the player moves the focus with the
        // keyboard again.
        ui::hide_focus_ring();
        submit.action();
    }
    status_area(request);
}

}  // namespace pages::account
