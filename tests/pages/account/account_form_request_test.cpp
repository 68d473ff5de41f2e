// The account forms against a TLS account server inside the test: the
// waiting state, the server's answer, edits while waiting, leaving while
// waiting, and a server that never answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "account_test_server.hpp"
#include "form_test_support.hpp"
#include "ui/colours.hpp"
#include "ui/repaint.hpp"

using app::LauncherApp;
using app::Screen;

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;

using namespace form_test;
using namespace std::chrono_literals;

namespace {

// Plays the same scenarios on both forms by describing each as a FormKind, then typing and
// clicking in a headless UI while a server in the test holds back, releases or withholds its
// reply. A submit makes the form's request busy, and a later frame picks up the outcome, so the
// tests draw frames until busy ends before they read the status. The endpoint override is in place
// before the first click. Server and override are declared ahead of the app, so the app is
// destroyed before them.
constexpr ImU32 kGreen = ui::rgb(0, 183, 74);
constexpr ImU32 kPink = ui::rgb(229, 34, 156);

// The hint serves as the key by which a text field is found on the page. It is a view, so the
// characters it refers to must outlive the field; string literals do.
struct Field {
    std::string_view hint;
    std::string text;
};

// One form as a test drives it: how to open it, its fields in order, its
// submit button, and what its request must carry.
struct FormKind {
    const char* name;
    // A plain function pointer, which the captureless lambdas below convert to. Calling it builds
    // a new screen, so no texts or request state carry over between runs.
    Screen (*make)();
    const char* submit;
    // Order and count both matter: expect_request reads the texts by index and takes three fields
    // for the create form, four for the change form.
    std::vector<Field> fields;
};

// The name has 12 characters including spaces and a digit, which leaves room for the three
// characters that one test puts in front of it.
FormKind create_kind() {
    return {"create",
            [] { return Screen{Screen::CreateAccount{}}; },
            "Create Account",
            {{kUsernameHint, "New Player 7"},
             {"4+ ASCII characters", "pass word!"},
             {"Re-enter your password", "pass word!"}}};
}

FormKind change_kind() {
    // The old password is sent unexamined, here one non-ASCII character.
    return {"change",
            [] { return Screen{Screen::ChangePassword{}}; },
            "Change Password",
            {{"Your username", "player"},
             {"Current password", "\xC3\xA9"},
             {"4+ ASCII characters", "brand new"},
             {"Re-enter new password", "brand new"}}};
}

// Call this only while one of the two forms is on screen: a page other than CreateAccount is taken
// to be ChangePassword.
bool busy(LauncherApp& app) {
    if (app.screen.is<Screen::CreateAccount>()) return create_form(app).request.busy();
    return change_form(app).request.busy();
}

// Chooses the form the same way as busy, with the same precondition. An empty optional means that
// no outcome or broken rule has been recorded.
const std::optional<AccountRequestOutcome>& status(LauncherApp& app) {
    if (app.screen.is<Screen::CreateAccount>()) return create_form(app).request.status();
    return change_form(app).request.status();
}

// Typing adds to what a field already holds, so the form ends up with exactly these texts only if
// it was empty before.
void fill(HeadlessUi& ui, LauncherApp& app, const FormKind& kind) {
    for (const auto& f : kind.fields) type_into(ui, app, f.hint, f.text);
}

// The request the server read carries exactly the texts of the form.
void expect_request(const protocol::DecodedRequest& request, const FormKind& kind) {
    // The field count stands in for the kind of form. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    if (kind.fields.size() == 3) {
        ASSERT_EQ(request.kind, protocol::DecodedRequest::Kind::CreateAccount);
        EXPECT_EQ(request.create.username, kind.fields[0].text);
        EXPECT_EQ(request.create.password, kind.fields[1].text);
    } else {
        ASSERT_EQ(request.kind, protocol::DecodedRequest::Kind::ChangePassword);
        EXPECT_EQ(request.change.username, kind.fields[0].text);
        EXPECT_EQ(request.change.old_password, kind.fields[1].text);
        EXPECT_EQ(request.change.new_password, kind.fields[2].text);
    }
}

// The waiting state: the spinner line only, the submit button disabled.
void expect_waiting(HeadlessUi& ui, LauncherApp& app, const FormKind& kind) {
    EXPECT_TRUE(busy(app));
    const auto spinners = ui.find_all(Role::Spinner);
    // Fatal on purpose of the lines below, which read spinners[0] and would index an empty list
    // without it.
    ASSERT_EQ(spinners.size(), 1u);
    EXPECT_FLOAT_EQ(spinners[0]->width(), 18.f);
    EXPECT_FLOAT_EQ(spinners[0]->height(), 18.f);
    const auto& connecting = ui.get(Role::Label, kConnecting);
    EXPECT_EQ(connecting.text_colour, ui::rgb(80, 80, 80));
    EXPECT_TRUE(connecting.selectable);
    EXPECT_GT(connecting.min.x, spinners[0]->max.x) << "right of the spinner";
    EXPECT_LT(connecting.min.y, spinners[0]->max.y) << "on the spinner's row";
    EXPECT_FALSE(ui.get(Role::Button, kind.submit).enabled);
    // Vertical order on the page: the submit button first, the spinner's row under it.
    EXPECT_GT(spinners[0]->min.y, ui.get(Role::Button, kind.submit).max.y);
}

TEST(FormRequest, WaitsWithASpinnerThenShowsTheServersAnswerAndKeepsTheTexts) {
    // Colour follows success: green for an accepted request, pink for a refused one. The two cases
    // together cover both forms and both results.
    struct Case {
        FormKind kind;
        bool success;
        std::string message;
        ImU32 colour;
    };
    const Case cases[] = {
        {create_kind(), true, "Welcome to Zelquin Ruzevu, New Player 7!", kGreen},
        {change_kind(), false, "Old password is wrong", kPink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        // The server reads the request but holds its reply until release(), so the waiting state
        // lasts as long as the checks need and does not depend on timing.
        AccountTestServer server(AccountTestServer::Answer::WhenReleased);
        server.set_reply(c.success, c.message);
        EndpointOverride endpoint(server.endpoint(20s));
        TestUi ui;
        LauncherApp app;
        show(ui, app, c.kind.make());

        // A broken rule first, so that an earlier status is on screen.
        type_into(ui, app, c.kind.fields[0].hint, "abc");
        // Starts at 1 because field 0 already holds "abc", a name one character short of the
        // minimum of 4.
        for (std::size_t i = 1; i < c.kind.fields.size(); ++i)
            type_into(ui, app, c.kind.fields[i].hint, c.kind.fields[i].text);
        ui.click(app, Role::Button, c.kind.submit);
        ASSERT_TRUE(has_label(ui, "Username must be 4-15 characters"));
        FormKind kind = c.kind;
        // The new typing lands behind the "abc" still in the field, so the expected name is the
        // joined one: "abcNew Player 7" with 15 characters, just within the limit, or "abcplayer"
        // with 9. The local copy holds what the server and the field must show, while c.kind keeps
        // the part still to be typed.
        kind.fields[0].text = "abc" + kind.fields[0].text;
        type_into(ui, app, kind.fields[0].hint, c.kind.fields[0].text);

        ui.click(app, Role::Button, kind.submit);
        ui.frame(app);  // the button was drawn enabled in the frame that activated it
        expect_waiting(ui, app, kind);
        EXPECT_FALSE(has_label(ui, "Username must be 4-15 characters")) << "earlier status hidden";
        // The request arrives on the server's side at its own pace, so requests()[0] may be read
        // only after this wait has succeeded.
        ASSERT_TRUE(server.wait_for_requests(1));
        expect_request(server.requests()[0], kind);
        // The reply is still held back, so further frames must leave the waiting state as it is.
        ui.frames(app, 3);
        expect_waiting(ui, app, kind);

        server.release();
        // How many frames pass before the reply is picked up is not fixed, so frames are drawn
        // until the request stops being busy.
        ASSERT_TRUE(frames_until(ui, app, [&] { return !busy(app); }));
        // One more frame draws the whole page, button included, with the request already settled.
        ui.frame(app);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(status(app), (AccountRequestOutcome{c.success, c.message}));
        const auto* shown = ui.find(Role::Label, c.message);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text_colour, c.colour);
        EXPECT_TRUE(ui.find_all(Role::Spinner).empty());
        EXPECT_FALSE(has_label(ui, kConnecting));
        for (const auto& f : kind.fields)
            EXPECT_EQ(ui.get(Role::TextField, f.hint).text, f.text) << "texts are kept";
        EXPECT_TRUE(ui.get(Role::Button, kind.submit).enabled) << "can submit again";
    }
}

// The form and the request must hold separate texts after the submit. For the name "player" the
// server has to read "player" while the field ends up showing "playerXY".
TEST(FormRequest, TextsEditedWhileWaitingDoNotChangeWhatWasSent) {
    for (const FormKind& kind : {create_kind(), change_kind()}) {
        SCOPED_TRACE(kind.name);
        AccountTestServer server(AccountTestServer::Answer::WhenReleased);
        server.set_reply(true, "Done");
        EndpointOverride endpoint(server.endpoint(20s));
        TestUi ui;
        LauncherApp app;
        show(ui, app, kind.make());
        fill(ui, app, kind);
        ui.click(app, Role::Button, kind.submit);
        ASSERT_TRUE(busy(app));

        // The fields and the toggle stay usable while waiting.
        for (const auto& f : kind.fields) type_into(ui, app, f.hint, "XY");
        ui.click(app, Role::Toggle, "Show");
        ui.frame(app);
        EXPECT_NE(ui.find(Role::Toggle, "Hide"), nullptr);
        EXPECT_TRUE(busy(app));

        ASSERT_TRUE(server.wait_for_requests(1));
        // Compared only after the edits, against the texts as they were at the click; an "XY" in
        // any of them would mean the request read the live form.
        expect_request(server.requests()[0], kind);
        server.release();
        ASSERT_TRUE(frames_until(ui, app, [&] { return !busy(app); }));
        for (const auto& f : kind.fields)
            EXPECT_EQ(ui.get(Role::TextField, f.hint).text, f.text + "XY");
    }
}

TEST(FormRequest, BackWhileWaitingLeavesAtOnceAndTheLateOutcomeIsNeverShown) {
    for (const FormKind& kind : {create_kind(), change_kind()}) {
        SCOPED_TRACE(kind.name);
        AccountTestServer server(AccountTestServer::Answer::WhenReleased);
        server.set_reply(true, "Late answer");
        EndpointOverride endpoint(server.endpoint(20s));
        TestUi ui;
        LauncherApp app;
        show(ui, app, kind.make());
        fill(ui, app, kind);
        ui.click(app, Role::Button, kind.submit);
        // Leaving before this point could overtake the request; once the server has it, the worker
        // is certain to have a reply outstanding.
        ASSERT_TRUE(server.wait_for_requests(1));

        ui.click(app, Role::Button, kBack);
        ui.frame(app);
        ASSERT_TRUE(app.screen.is<Screen::Launcher>());

        // The same kind of form is opened again while the old reply is still held back, because a
        // misdirected outcome would be most visible there.
        show(ui, app, Screen{Screen::AccountMenu{}});
        ui.click(app, Role::Button, kind.submit);  // the menu card of the same form
        ui.frame(app);
        // Page index 2 is the create form and 3 the change form, so this confirms that the menu
        // led back to the same kind.
        ASSERT_EQ(app.screen.page.index(), kind.fields.size() == 3 ? 2u : 3u);

        server.release();
        ASSERT_TRUE(server.wait_for_replies(1));
        // The old worker now sends into the old, closed channel; give it time to.
        const auto until = std::chrono::steady_clock::now() + 300ms;
        // Outcomes are picked up by drawing frames, so the wait has to keep drawing; sleeping
        // alone would give a stray outcome no chance to appear.
        while (std::chrono::steady_clock::now() < until) {
            ui.frame(app);
            std::this_thread::sleep_for(5ms);
        }
        // The new form must look untouched: not busy, no status, no message and, below, empty
        // fields.
        EXPECT_FALSE(busy(app));
        EXPECT_FALSE(status(app).has_value());
        EXPECT_FALSE(has_label(ui, "Late answer"));
        EXPECT_TRUE(ui.find_all(Role::Spinner).empty());
        for (const auto& f : kind.fields) EXPECT_EQ(ui.get(Role::TextField, f.hint).text, "");
    }
}

TEST(FormRequest, ServerThatNeverAnswersKeepsFramesComingAndBackWorksAtOnce) {
    // The exchange deadline is far longer than the test: the worker is still
    // waiting when the player leaves.
    AccountTestServer server(AccountTestServer::Answer::Never);
    EndpointOverride endpoint(server.endpoint(120s));
    TestUi ui;
    LauncherApp app;
    const FormKind kind = create_kind();
    show(ui, app, kind.make());
    fill(ui, app, kind);
    ui.click(app, Role::Button, kind.submit);
    ASSERT_TRUE(server.wait_for_requests(1));

    // A frame that waited for the network would take the whole deadline.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) {
        // Drops any request left from before, so the check after the frame speaks for that frame
        // alone. Without it, one early request could satisfy a later check.
        ui::take_repaint_request();
        ui.frame(app);
        EXPECT_TRUE(ui::take_repaint_request()) << "frame " << i << " asked for no next frame";
        ASSERT_TRUE(busy(app));
    }
    ui.click(app, Role::Button, kBack);
    ui.frame(app);
    EXPECT_TRUE(app.screen.is<Screen::Launcher>());
    // The limit of 20 s lies far under the exchange deadline of 120 s, so a frame or a Back click
    // that blocked until the deadline would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);

    // Nothing animates on the launcher page.
    ui::take_repaint_request();
    // The call above has discarded what earlier frames asked for, so only this frame's own request
    // is measured.
    ui.frame(app);
    EXPECT_FALSE(ui::take_repaint_request());
}

TEST(FormRequest, BrokenRuleSendsNothing) {
    AccountTestServer server;
    server.set_reply(true, "Created");
    EndpointOverride endpoint(server.endpoint(20s));
    TestUi ui;
    LauncherApp app;
    show(ui, app, Screen{Screen::CreateAccount{}});
    auto& form = create_form(app);
    // Five characters satisfy the length rule, so the underscores are what gets the name refused.
    form.username = "a_b_c";
    form.password = form.confirm_password = "secret";
    // The texts were written straight into the form, so a frame is needed to draw the button
    // enabled before it is clicked.
    ui.frame(app);
    ui.click(app, Role::Button, "Create Account");
    ASSERT_TRUE(has_label(ui, "Username may contain letters, numbers, and spaces only"));

    // A request started by the refused submit would reach the server first.
    form.username = "abcde";
    ui.frame(app);
    ui.click(app, Role::Button, "Create Account");
    ASSERT_TRUE(frames_until(ui, app, [&] { return has_label(ui, "Created"); }));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].create.username, "abcde");
}

TEST(FormRequest, UnreachableServerIsShownAsConnectionFailed) {
    // A loopback port that was free a moment ago: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The address is zeroed, so its port is 0 and bind lets the system pick a free one.
    // getsockname then writes the chosen port back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    AccountTestServer anchor_source;
    // Copied from a real test server with only the port replaced, so that the port is what makes
    // the connection fail.
    AccountEndpoint unreachable = anchor_source.endpoint(5s);
    // sin_port is in network byte order and has to be converted before it is used as a number.
    unreachable.port = ntohs(address.sin_port);
    EndpointOverride endpoint(unreachable);

    TestUi ui;
    LauncherApp app;
    const FormKind kind = change_kind();
    show(ui, app, kind.make());
    fill(ui, app, kind);
    ui.click(app, Role::Button, kind.submit);
    ASSERT_TRUE(frames_until(ui, app, [&] { return !busy(app); }));
    ui.frame(app);
    const auto* shown = ui.find(Role::Label, "Connection failed");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text_colour, kPink);
}

}  // namespace
