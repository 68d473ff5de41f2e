// The two account forms without a server: fields, the Show/Hide toggle, the
// submit button's enabling, the credential rules on submit, Enter, the status
// area and the outcome polling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_test_support.hpp"
#include "ui/colours.hpp"
#include "ui/focus.hpp"
#include "ui/repaint.hpp"

using app::LauncherApp;
using app::Screen;

using account_client::AccountRequestOutcome;

using namespace form_test;

namespace {

// Draws both account forms in a headless UI and checks layout, masking, enabling, refusals and the
// status line. Behaviour the forms share runs over a table of FormCase entries; the rest addresses
// one form directly. Tests fill a form either by typing into its widgets or by writing its
// members, and after the latter a frame must be drawn before the widgets reflect the change.
// Request states are produced without a server: start() makes a request busy, and an outcome put
// into its sender is picked up by the next frame. Each case has its own UI and app, so only the
// constant table is shared.
float centre_y_of(const ui::WidgetInfo& w) {
    return (w.min.y + w.max.y) / 2;
}

// label and hint are the texts by which the two widgets are found; password tells whether the
// field is masked while the toggle is off.
struct FieldCase {
    const char* label;
    std::string_view hint;
    bool password;
};

// Holds what differs between the forms, so that one test body can serve both. The fields are
// listed from top to bottom, an order the layout test relies on.
struct FormCase {
    const char* name;
    Screen (*make)();
    const char* submit;
    const char* toggle_label;  // the label the Show/Hide toggle sits beside
    std::vector<FieldCase> fields;
};

// The table is built on the first call and lives until the program ends, so the reference and the
// views inside it stay valid for every caller.
const std::vector<FormCase>& form_cases() {
    static const std::vector<FormCase> cases = {
        {"create",
         [] { return Screen{Screen::CreateAccount{}}; },
         "Create Account",
         "Password",
         {{"Username", kUsernameHint, false},
          {"Password", "4+ ASCII characters", true},
          {"Confirm Password", "Re-enter your password", true}}},
        {"change",
         [] { return Screen{Screen::ChangePassword{}}; },
         "Change Password",
         "Old Password",
         {{"Username", "Your username", false},
          {"Old Password", "Current password", true},
          {"New Password", "4+ ASCII characters", true},
          {"Confirm New Password", "Re-enter new password", true}}},
    };
    return cases;
}

TEST(AccountForm, FieldsAreLabelledHintedAndMaskedInOrder) {
    for (const auto& c : form_cases()) {
        SCOPED_TRACE(c.name);
        TestUi ui;
        LauncherApp app;
        show(ui, app, c.make());
        // Carries the bottom edge of the field above. Each label must start below it, which proves
        // that the page shows the fields in the table's order.
        float previous_bottom = 0.f;
        for (const auto& f : c.fields) {
            SCOPED_TRACE(f.label);
            const auto& label = ui.get(Role::Label, f.label);
            const auto& field = ui.get(Role::TextField, f.hint);
            EXPECT_EQ(label.text_colour, ui::rgb(0, 0, 0));
            EXPECT_FLOAT_EQ(label.font_size, 12.5f);
            EXPECT_FALSE(label.selectable);
            EXPECT_GT(label.min.y, previous_bottom);
            // The half pixel allows for rounding: a label ending at 100 accepts a field starting
            // anywhere beyond 99.5.
            EXPECT_GT(field.min.y, label.max.y - 0.5f) << "each label sits above its field";
            EXPECT_NEAR(field.min.x, label.min.x, 0.5f);
            EXPECT_FLOAT_EQ(field.width(), 280.f);
            EXPECT_EQ(field.masked, f.password);
            EXPECT_EQ(field.text, "");
            previous_bottom = field.max.y;
        }
        // Back, then the submit button to its right, below the last field.
        const auto& back = ui.get(Role::Button, kBack);
        const auto& submit = ui.get(Role::Button, c.submit);
        EXPECT_GT(back.min.y, previous_bottom + 20.f);
        // Equal centres put the two buttons on one row; the next check puts submit on the right
        // with a gap of more than 12.
        EXPECT_NEAR(centre_y_of(back), centre_y_of(submit), 0.5f);
        EXPECT_GT(submit.min.x, back.max.x + 12.f);
        EXPECT_FLOAT_EQ(back.width(), 120.f);
        EXPECT_FLOAT_EQ(back.height(), 36.f);
        EXPECT_FLOAT_EQ(submit.width(), 180.f);
        EXPECT_FLOAT_EQ(submit.height(), 36.f);
        EXPECT_EQ(submit.text_colour, ui::rgb(255, 255, 255));
        EXPECT_FALSE(submit.enabled) << "an empty form cannot be submitted";
        EXPECT_TRUE(ui.find_all(Role::Spinner).empty());
    }
}

TEST(AccountForm, OneToggleShowsAndHidesEveryPasswordField) {
    for (const auto& c : form_cases()) {
        SCOPED_TRACE(c.name);
        TestUi ui;
        LauncherApp app;
        show(ui, app, c.make());
        // While passwords are hidden the toggle reads "Show" and is unchecked. Its text names what
        // a click will do, so it also serves to find the toggle in either state.
        const auto& toggle = ui.get(Role::Toggle, "Show");
        const auto& beside = ui.get(Role::Label, c.toggle_label);
        EXPECT_FALSE(toggle.checked);
        EXPECT_GT(toggle.min.x, beside.max.x) << "right of its label";
        EXPECT_LT(toggle.min.y, beside.max.y) << "on the label's row";
        // One toggle for the whole page, even on the change form with its three password fields.
        EXPECT_EQ(ui.find_all(Role::Toggle).size(), 1u);

        // The keyboard focus sits in a field drawn after the toggle, as it
        // does when the player has just typed a password.
        type_into(ui, app, c.fields.back().hint, "typed");
        ui.click(app, Role::Toggle, "Show");
        ui.frame(app);  // the toggle's new text shows from the next frame
        ASSERT_NE(ui.find(Role::Toggle, "Hide"), nullptr);
        EXPECT_TRUE(ui.get(Role::Toggle, "Hide").checked);
        // Covers all fields, the username too, which has no mask in either state.
        for (const auto& f : c.fields) EXPECT_FALSE(ui.get(Role::TextField, f.hint).masked);

        ui.click(app, Role::Toggle, "Hide");
        ui.frame(app);
        EXPECT_FALSE(ui.get(Role::Toggle, "Show").checked);
        // Compares with the table again, so the password fields must be masked once more while the
        // username stays readable.
        for (const auto& f : c.fields)
            EXPECT_EQ(ui.get(Role::TextField, f.hint).masked, f.password) << f.label;
    }
}

// Goes through the widgets rather than the members, since the binding from field to form is what
// is checked.
TEST(AccountForm, TypedTextsAreBoundToTheFormUnlimitedAndUntrimmed) {
    TestUi ui;
    LauncherApp app;
    show(ui, app, Screen{Screen::ChangePassword{}});
    // The same 300 characters go into both new password fields: a length limit on either would
    // shorten the text and fail the comparison.
    const std::string long_text(300, 'p');
    type_into(ui, app, "Your username", " Ann ");
    // The last letter is two bytes in UTF-8, so this text shows that non-ASCII input reaches the
    // form unchanged.
    type_into(ui, app, "Current password", "caf\xC3\xA9");
    type_into(ui, app, "4+ ASCII characters", long_text);
    type_into(ui, app, "Re-enter new password", long_text);
    const auto& form = change_form(app);
    EXPECT_EQ(form.username, " Ann ");
    EXPECT_EQ(form.old_password, "caf\xC3\xA9");
    EXPECT_EQ(form.new_password, long_text);
    EXPECT_EQ(form.confirm_password, long_text);
    // The button asks only for filled fields and a matching confirmation. The accent in the old
    // password and the spaces around the name do not hold it back.
    EXPECT_TRUE(ui.get(Role::Button, "Change Password").enabled);
}

TEST(AccountForm, SubmitIsEnabledOnlyForCompleteMatchingInput) {
    struct CreateCase {
        const char* name;
        const char* username;
        const char* password;
        const char* confirm;
        bool busy;
        bool enabled;
    };
    // The first row is complete and each later row changes one thing. "abc" still enables the
    // button because the length rule runs on submit, whereas "secret " differs from "secret" by
    // its last space and disables it. Two empty passwords match each other, yet are not enough.
    const CreateCase create_cases[] = {
        {"complete", "player", "secret", "secret", false, true},
        {"three-letter name (the rules run on submit)", "abc", "secret", "secret", false, true},
        {"confirmation with a trailing space", "player", "secret", "secret ", false, false},
        {"empty name", "", "secret", "secret", false, false},
        {"empty passwords", "player", "", "", false, false},
        {"busy", "player", "secret", "secret", true, false},
    };
    for (const auto& c : create_cases) {
        SCOPED_TRACE(c.name);
        TestUi ui;
        LauncherApp app;
        show(ui, app, Screen{Screen::CreateAccount{}});
        auto& form = create_form(app);
        form.username = c.username;
        form.password = c.password;
        form.confirm_password = c.confirm;
        // Makes the request busy with no server involved. The row's texts are complete, so being
        // busy is the only thing that can disable the button.
        if (c.busy) (void)form.request.start();  // a request is waiting
        ui.frame(app);
        EXPECT_EQ(ui.get(Role::Button, "Create Account").enabled, c.enabled);
        EXPECT_FALSE(form.request.status().has_value()) << "a mismatch shows no message";
    }

    struct ChangeCase {
        const char* name;
        const char* username;
        const char* old_password;
        const char* new_password;
        const char* confirm;
        bool enabled;
    };
    // The old password has to be filled in but is not compared with anything: "old" is accepted
    // although it differs from the new one.
    const ChangeCase change_cases[] = {
        {"complete", "player", "old", "newpass", "newpass", true},
        {"empty old password", "player", "", "newpass", "newpass", false},
        {"confirmation with a trailing space", "player", "old", "newpass", "newpass ", false},
        {"empty name", "", "old", "newpass", "newpass", false},
        {"empty new passwords", "player", "old", "", "", false},
    };
    for (const auto& c : change_cases) {
        SCOPED_TRACE(c.name);
        TestUi ui;
        LauncherApp app;
        show(ui, app, Screen{Screen::ChangePassword{}});
        auto& form = change_form(app);
        form.username = c.username;
        form.old_password = c.old_password;
        form.new_password = c.new_password;
        form.confirm_password = c.confirm;
        // Draws the form with the values just written, so that the button's state belongs to this
        // row.
        ui.frame(app);
        EXPECT_EQ(ui.get(Role::Button, "Change Password").enabled, c.enabled);
    }
}

// Submits through the button; the form must stay idle and show the message in pink.
void expect_refused(HeadlessUi& ui, LauncherApp& app, const char* submit, std::string_view message,
                    std::vector<std::string_view> not_shown) {
    // The rules run only when an enabled button is clicked, so a disabled one has to stop the
    // helper here instead of looking like a missing message.
    ASSERT_TRUE(ui.get(Role::Button, submit).enabled);
    ui.click(app, Role::Button, submit);
    const auto* shown = ui.find(Role::Label, message);
    ASSERT_NE(shown, nullptr) << message;
    EXPECT_EQ(shown->text_colour, ui::rgb(229, 34, 156));
    EXPECT_TRUE(shown->selectable);
    EXPECT_TRUE(ui.find_all(Role::Spinner).empty());
    EXPECT_FALSE(has_label(ui, kConnecting));
    // Only one message may be on screen, even when the input breaks several rules.
    for (auto other : not_shown) EXPECT_FALSE(has_label(ui, other)) << other;
}

TEST(AccountForm, BrokenRuleIsShownInPinkAndStartsNothing) {
    struct Case {
        const char* name;
        const char* username;
        const char* password;
        std::string_view message;
    };
    // The name is checked before the password, so the third row, which breaks both rules, shows
    // only the name's message. The accented password is written as two literals because a hex
    // escape takes in every hex digit that follows, and the "c" of "cret" is one.
    const Case cases[] = {
        {"three-character name", "abc", "secret", "Username must be 4-15 characters"},
        {"short password", "player", "abc", "Password must be 4+ characters"},
        {"invalid name and short password: only the name's message", "ab_cd", "abc",
         "Username may contain letters, numbers, and spaces only"},
        {"non-ASCII password", "player",
         "s\xC3\xA9"
         "cret",
         "Password must be ASCII"},
    };
    const std::vector<std::string_view> all = {
        "Username must be 4-15 characters",
        "Username may contain letters, numbers, and spaces only", "Password must be 4+ characters",
        "Password must be ASCII"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages that must stay hidden are the full list without the expected one, three of
        // the four in each case.
        std::vector<std::string_view> others;
        for (auto m : all)
            if (m != c.message) others.push_back(m);

        TestUi ui;
        LauncherApp app;
        show(ui, app, Screen{Screen::CreateAccount{}});
        auto& form = create_form(app);
        form.username = c.username;
        form.password = c.password;
        // Confirming with the same text keeps the button enabled, so that the submit gets as far
        // as the rules.
        form.confirm_password = c.password;
        ui.frame(app);
        expect_refused(ui, app, "Create Account", c.message, others);
        EXPECT_FALSE(form.request.busy());
        // A refusal is stored as a failed outcome with the rule's text although no request ran, so
        // the status line shows it like a server's answer.
        EXPECT_EQ(form.request.status(), (AccountRequestOutcome{false, std::string(c.message)}));
        EXPECT_EQ(form.username, c.username) << "texts are kept";
        EXPECT_EQ(form.password, c.password);
        EXPECT_EQ(form.confirm_password, c.password);
    }
}

// The old password would pass the length rule and the new one, with three characters, does not. If
// the wrong field were checked, no message would appear.
TEST(AccountForm, ChangePasswordChecksTheNewPasswordNotTheOldOne) {
    TestUi ui;
    LauncherApp app;
    show(ui, app, Screen{Screen::ChangePassword{}});
    auto& form = change_form(app);
    form.username = "player";
    form.old_password = "long enough old password";
    form.new_password = "abc";
    form.confirm_password = "abc";
    ui.frame(app);
    expect_refused(ui, app, "Change Password", "Password must be 4+ characters", {});
    EXPECT_FALSE(form.request.busy());
}

// Repeats the whole form for each field and for both Enter keys: three fields give 6 runs and four
// give 8. A new app per run keeps one key press from hiding the effect of another.
TEST(AccountForm, EnterInAnyFieldSubmitsNothing) {
    struct Filled {
        std::string_view hint;
        const char* text;
    };
    // The texts satisfy every rule and match their confirmations, so an Enter that did submit
    // would really start a request.
    const std::vector<Filled> create = {{kUsernameHint, "player"},
                                        {"4+ ASCII characters", "secret"},
                                        {"Re-enter your password", "secret"}};
    const std::vector<Filled> change = {{"Your username", "player"},
                                        {"Current password", "oldpass"},
                                        {"4+ ASCII characters", "newpass"},
                                        {"Re-enter new password", "newpass"}};
    for (const auto& c : form_cases()) {
        // The number of fields tells the forms apart here and again where the request is read.
        const auto& texts = c.fields.size() == 3 ? create : change;
        for (const auto& field : texts) {
            for (const int key : {ui::RETURN_KEY_INDEX, ui::KEYPAD_ENTER_KEY_INDEX}) {
                SCOPED_TRACE(std::string(c.name) + " / " + std::string(field.hint));
                TestUi ui;
                LauncherApp app;
                show(ui, app, c.make());
                for (const auto& f : texts) type_into(ui, app, f.hint, f.text);
                ASSERT_TRUE(ui.get(Role::Button, c.submit).enabled);
                // The click moves the keyboard focus into the field under test, as typing has left
                // it in the last one.
                ui.click(app, Role::TextField, field.hint);
                ui.press_key(app, key);
                // Gives a submit caused by the key a further frame in which to show up.
                ui.frame(app);
                const bool busy = c.fields.size() == 3 ? create_form(app).request.busy()
                                                       : change_form(app).request.busy();
                const bool has_status = c.fields.size() == 3
                                            ? create_form(app).request.status().has_value()
                                            : change_form(app).request.status().has_value();
                // A submit leaves the request either busy or with a status, so both are checked:
                // the first catches one that started, the second one that was refused or has
                // already ended.
                EXPECT_FALSE(busy);
                EXPECT_FALSE(has_status);
                EXPECT_TRUE(ui.find_all(Role::Spinner).empty());
                EXPECT_TRUE(ui.get(Role::Button, c.submit).enabled);
            }
        }
    }
}

TEST(AccountForm, StatusMessageIsShownInFullWrappedAtThePageWidth) {
    std::string long_message;
    // Twelve copies of a 45-character sentence make 540 characters, too long for one line of the
    // page.
    for (int i = 0; i < 12; ++i) long_message += "The account server has a long story to tell. ";
    TestUi ui;
    LauncherApp app;
    show(ui, app, Screen{Screen::ChangePassword{}});
    // The outcome goes straight into the form's channel without a request having been started. The
    // next frame polls it and draws it as the status.
    ASSERT_TRUE(change_form(app).request.outcome_sender().send({false, long_message}));
    ui.frame(app);

    const auto& shown = ui.get(Role::Label, long_message);
    const auto& submit = ui.get(Role::Button, "Change Password");
    const auto& back = ui.get(Role::Button, kBack);
    const auto frames = ui.find_all(Role::Frame);
    // The page is taken to be the last but one of the frames found, so this depends on the order
    // in which frames are recorded and needs at least two of them. A further frame drawn after the
    // page would shift the index.
    const auto& page = *frames[frames.size() - 2];
    EXPECT_EQ(shown.text_colour, ui::rgb(229, 34, 156));
    EXPECT_TRUE(shown.selectable);
    EXPECT_GT(shown.min.y, submit.max.y);
    EXPECT_NEAR(shown.min.x, back.min.x, 0.5f) << "starts at the page's left edge";
    // The text has to end 24 inside the page's right edge, give or take half a pixel: on a page
    // ending at 700 it may reach 676.5.
    EXPECT_LE(shown.max.x, page.max.x - 24.f + 0.5f) << "wraps inside the page";
    EXPECT_GT(shown.width(), 400.f) << "uses the page's width";
    // Twice the font size of 12.5 is 25, more than a single line takes, so a message cut to one
    // line fails.
    EXPECT_GT(shown.height(), 2 * 12.5f) << "several lines";
}

// An outcome without text still counts as a status, so its line must be drawn with its height and
// with the colour that belongs to success or failure.
TEST(AccountForm, EmptyMessageIsAnEmptyColouredLine) {
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success);
        TestUi ui;
        LauncherApp app;
        show(ui, app, Screen{Screen::CreateAccount{}});
        ASSERT_TRUE(create_form(app).request.outcome_sender().send({success, ""}));
        ui.frame(app);
        const auto& line = ui.get(Role::Label, "");
        EXPECT_EQ(line.text_colour, success ? ui::rgb(0, 183, 74) : ui::rgb(229, 34, 156));
        EXPECT_GT(line.height(), 10.f) << "the line takes its height";
        EXPECT_GT(line.min.y, ui.get(Role::Button, "Create Account").max.y);
    }
}

TEST(AccountForm, IdleFormAsksForNoFrames) {
    for (const auto& c : form_cases()) {
        SCOPED_TRACE(c.name);
        TestUi ui;
        LauncherApp app;
        show(ui, app, c.make());
        // Typing first gives the form some recent activity and a focused field, so the test covers
        // a form in use and not just a newly opened one.
        type_into(ui, app, c.fields[0].hint, "player");
        ui.frame(app);
        // Discards what the typing and the frame after it asked for, so that the three idle frames
        // are judged on their own.
        ui::take_repaint_request();
        ui.frames(app, 3);
        // The request is not taken between the frames, so a single one made by any of the three is
        // enough to fail.
        EXPECT_FALSE(ui::take_repaint_request());
    }
}

}  // namespace
