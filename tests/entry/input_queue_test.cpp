// The input queue hands the toolkit input that arrived all at once (taps
// whose press and release fall between two frames) over as many frames as it
// takes for none of it to be lost, driven through the real pages headless.
#include "entry/input_queue.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/launcher_app.hpp"
#include "entry/sdl_input.hpp"
#include "pages/home/launcher_grid.hpp"
#include "support/headless_ui.hpp"
#include "ui/focus.hpp"

using entry::InputEvent;
using entry::InputQueue;
using entry::KeyModifiers;
using entry::queue_sdl_input;

using pages::home::ExternalActions;
using pages::home::show_launcher_grid;
using pages::home::TileTextures;

using app::LauncherApp;
using app::Screen;

using pages::frame::Navigation;

using pages::account::CreateAccountForm;

using testing_support::HeadlessUi;
using ui::Role;

namespace {

// SDL scancodes, the key indices of the window.
constexpr int kA = 4, kC = 6, kV = 25, kY = 28, kBackspace = 42, kDelete = 76, kHome = 74,
              kEnd = 77, kLeft = 80, kLeftCtrl = 224, kLeftShift = 225;
constexpr KeyModifiers kCtrl{true, false, false, false};
constexpr KeyModifiers kShift{false, true, false, false};

void tap(std::vector<InputEvent>& events, int key, KeyModifiers mods = {}) {
    events.push_back(InputEvent::key(key, true, mods));
    events.push_back(InputEvent::key(key, false, mods));
}

std::vector<InputEvent> taps(std::initializer_list<int> keys) {
    std::vector<InputEvent> events;
    for (int key : keys) tap(events, key);
    return events;
}

// Ctrl held around a tap of `key`, all four changes at once.
void chord(std::vector<InputEvent>& events, int key) {
    events.push_back(InputEvent::key(kLeftCtrl, true, kCtrl));
    tap(events, key, kCtrl);
    events.push_back(InputEvent::key(kLeftCtrl, false, {}));
}

// A typed character as a keyboard sends it: press, the character, release.
void typed(std::vector<InputEvent>& events, int key, const char* character) {
    events.push_back(InputEvent::key(key, true));
    events.push_back(InputEvent::characters(character));
    events.push_back(InputEvent::key(key, false));
}

template <class Build>
std::vector<InputEvent> build(Build&& b) {
    std::vector<InputEvent> events;
    b(events);
    return events;
}

// Frames until the queue is empty, then two more for the toolkit to settle.
void drain(InputQueue& queue, const std::function<void()>& frame) {
    for (int i = 0; i < 200 && queue.pending(); ++i) {
        queue.feed_frame(ImGui::GetIO());
        frame();
    }
    ASSERT_FALSE(queue.pending()) << "the queue never emptied";
    for (int i = 0; i < 2; ++i) {
        queue.feed_frame(ImGui::GetIO());
        frame();
    }
}

// The create-account form with `text` typed into its user name field, which
// keeps the keyboard focus with the cursor at the end.
CreateAccountForm& user_name_typed(HeadlessUi& ui, LauncherApp& app, const char* text) {
    app.next_screen = Screen{Screen::CreateAccount{}};
    ui.frames(app, 2);
    ui.click(app, Role::TextField,
             "4\xE2\x80\x93"
             "15 letters, numbers, spaces");
    ui.type_text(app, text);
    ui.frame(app);
    return std::get<Screen::CreateAccount>(app.screen.page).form;
}

struct EditCase {
    const char* name;
    std::vector<InputEvent> events;  // all delivered before one frame
    std::string expected;            // the field, which held "abcdef" with the cursor at its end
};

TEST(InputQueue, KeysDeliveredTogetherEditAFieldAsIfTypedOneByOne) {
    const EditCase cases[] = {
        {"three backspaces", taps({kBackspace, kBackspace, kBackspace}), "abc"},
        {"home, then two deletes", taps({kHome, kDelete, kDelete}), "cdef"},
        {"two lefts, then a backspace", taps({kLeft, kLeft, kBackspace}), "abcef"},
        {"a backspace, then a typed letter", build([](auto& e) {
             tap(e, kBackspace);
             typed(e, kY, "y");
         }),
         "abcdey"},
        {"a typed letter, then a backspace", build([](auto& e) {
             typed(e, kY, "y");
             tap(e, kBackspace);
         }),
         "abcdef"},
        {"ctrl+a, then a typed letter", build([](auto& e) {
             chord(e, kA);
             typed(e, kY, "y");
         }),
         "y"},
        {"ctrl released before the letter", build([](auto& e) {
             e.push_back(InputEvent::key(kLeftCtrl, true, kCtrl));
             e.push_back(InputEvent::key(kA, true, kCtrl));
             e.push_back(InputEvent::key(kLeftCtrl, false, {}));
             e.push_back(InputEvent::key(kA, false, {}));
             tap(e, kBackspace);
         }),
         ""},
        {"ctrl+a, ctrl+c, end, ctrl+v", build([](auto& e) {
             chord(e, kA);
             chord(e, kC);
             tap(e, kEnd);
             chord(e, kV);
         }),
         "abcdefabcdef"},
        // A character beyond U+FFFF is one character: stored as its four
        // UTF-8 bytes, stepped over and erased whole, copied and pasted whole.
        {"a typed emoji", build([](auto& e) { typed(e, kY, "\xF0\x9F\x8E\xAE"); }),
         "abcdef\xF0\x9F\x8E\xAE"},
        {"a typed emoji, then a backspace", build([](auto& e) {
             typed(e, kY, "\xF0\x9F\x8E\xAE");
             tap(e, kBackspace);
         }),
         "abcdef"},
        {"an emoji, a left, a typed letter", build([](auto& e) {
             typed(e, kY, "\xF0\x9F\x8E\xAE");
             tap(e, kLeft);
             typed(e, kY, "y");
         }),
         "abcdefy\xF0\x9F\x8E\xAE"},
        {"an emoji selected with shift+left, copied and pasted twice", build([](auto& e) {
             typed(e, kY, "\xF0\x9F\x98\x80");
             e.push_back(InputEvent::key(kLeftShift, true, kShift));
             tap(e, kLeft, kShift);
             e.push_back(InputEvent::key(kLeftShift, false, {}));
             chord(e, kC);
             tap(e, kEnd);
             chord(e, kV);
         }),
         "abcdef\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"shift+home, then a backspace", build([](auto& e) {
             e.push_back(InputEvent::key(kLeftShift, true, kShift));
             tap(e, kHome, kShift);
             e.push_back(InputEvent::key(kLeftShift, false, {}));
             tap(e, kBackspace);
         }),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessUi ui;
        LauncherApp app;
        auto& form = user_name_typed(ui, app, "abcdef");
        ASSERT_EQ(form.username, "abcdef");

        InputQueue queue;
        for (const auto& e : c.events) queue.push(e);
        drain(queue, [&] { ui.frame(app); });
        EXPECT_EQ(form.username, c.expected);
    }
}

TEST(InputQueue, EachKeyAndButtonChangesAtMostOncePerFrame) {
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    InputQueue queue;
    for (const auto& e : taps({kBackspace, kBackspace})) queue.push(e);
    queue.push(InputEvent::mouse_button(0, true, {10, 10}));
    queue.push(InputEvent::mouse_button(0, false, {10, 10}));
    // In arrival order, each frame taking what it can tell apart: Backspace
    // down, up, down, up; the click's press rides with the last release.
    const struct {
        bool key_down, button_down;
    } expected[] = {{true, false}, {false, false}, {true, false}, {false, true}, {false, false}};
    for (const auto& frame : expected) {
        queue.feed_frame(io);
        EXPECT_EQ(io.KeysDown[kBackspace], frame.key_down);
        EXPECT_EQ(io.MouseDown[0], frame.button_down);
        ui.frame([] {});
    }
    EXPECT_FALSE(queue.pending());
}

TEST(InputQueue, APressIsSeenWhereItHappened) {
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    InputQueue queue;
    queue.push(InputEvent::mouse_move({100, 100}));
    queue.push(InputEvent::mouse_button(0, true, {100, 100}));
    queue.push(InputEvent::mouse_move({300, 300}));
    queue.feed_frame(io);
    EXPECT_TRUE(io.MouseDown[0]);
    EXPECT_EQ(io.MousePos.x, 100.f);
    ui.frame([] {});
    queue.feed_frame(io);
    EXPECT_TRUE(io.MouseDown[0]) << "still held";
    EXPECT_EQ(io.MousePos.x, 300.f);
    EXPECT_FALSE(queue.pending());
}

SDL_Event sdl_key(Uint32 type, SDL_Scancode key, bool repeat, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(SdlInput, QuickTapsThatSdlTakesForRepeatsEachCount) {
    // X11 reports taps of one key whose release and next press share a
    // moment as one press and repeats; so does a held key.
    HeadlessUi ui;
    LauncherApp app;
    auto& form = user_name_typed(ui, app, "abcdef");
    InputQueue queue;
    for (const SDL_Event& e : {sdl_key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, false),
                               sdl_key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, true),
                               sdl_key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, true),
                               sdl_key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE, false)})
        EXPECT_TRUE(queue_sdl_input(e, 1.f, queue));
    drain(queue, [&] { ui.frame(app); });
    EXPECT_EQ(form.username, "abc");
}

TEST(SdlInput, PointerPositionsBecomePointsAtTheDesktopScale) {
    HeadlessUi ui;
    InputQueue queue;
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 600;
    press.button.y = 1000;
    EXPECT_TRUE(queue_sdl_input(press, 2.f, queue));
    queue.feed_frame(ImGui::GetIO());
    EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 300.f);
    EXPECT_EQ(ImGui::GetIO().MousePos.y, 500.f);
}

// The launcher grid with actions that only count.
struct CountingGrid {
    int launches = 0;
    Navigation navigation;
    TileTextures textures;
    ExternalActions actions{[this](std::string_view) { ++launches; }, [] {}};
    void draw() { show_launcher_grid(textures, navigation, actions); }
};

TEST(InputQueue, ClicksWhosePressAndReleaseArriveTogetherEachActivateOnce) {
    for (const int clicks : {1, 2}) {
        SCOPED_TRACE(clicks);
        HeadlessUi ui;
        CountingGrid grid;
        const auto frame = [&] { ui.frame([&] { grid.draw(); }); };
        frame();
        const auto& w = ui.get(Role::Button, "Launch Zelquin Sync");
        const ImVec2 at{(w.min.x + w.max.x) / 2, (w.min.y + w.max.y) / 2};
        InputQueue queue;
        queue.push(InputEvent::mouse_move(at));
        for (int i = 0; i < clicks; ++i) {
            queue.push(InputEvent::mouse_button(0, true, at));
            queue.push(InputEvent::mouse_button(0, false, at));
        }
        drain(queue, frame);
        EXPECT_EQ(grid.launches, clicks);
    }
}

// Frames as the window's loop makes them: the queue's share of the input,
// with the presses that were a held key's repeats told to the focus ring.
void drain_marking_repeats(InputQueue& queue, const std::function<void()>& frame) {
    for (int i = 0; i < 200 && queue.pending(); ++i) {
        queue.feed_frame(ImGui::GetIO());
        ui::set_repeated_key_presses(queue.repeated_presses());
        frame();
    }
    ASSERT_FALSE(queue.pending()) << "the queue never emptied";
    queue.feed_frame(ImGui::GetIO());
    ui::set_repeated_key_presses(queue.repeated_presses());
    frame();
}

TEST(SdlInput, AHeldKeyActivatesTheFocusedButtonOncePerPhysicalPress) {
    for (const SDL_Scancode key :
         {SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_KP_ENTER}) {
        SCOPED_TRACE(key);
        HeadlessUi ui;
        CountingGrid grid;
        const auto frame = [&] { ui.frame([&] { grid.draw(); }); };
        frame();
        InputQueue queue;
        for (const SDL_Event& e : {sdl_key(SDL_KEYDOWN, SDL_SCANCODE_TAB, false),
                                   sdl_key(SDL_KEYUP, SDL_SCANCODE_TAB, false)})
            queue_sdl_input(e, 1.f, queue);
        drain_marking_repeats(queue, frame);
        ASSERT_TRUE(ui::focus_ring_visible());

        // Held for ten of the desktop's repeats: one start.
        queue_sdl_input(sdl_key(SDL_KEYDOWN, key, false), 1.f, queue);
        for (int i = 0; i < 10; ++i) queue_sdl_input(sdl_key(SDL_KEYDOWN, key, true), 1.f, queue);
        queue_sdl_input(sdl_key(SDL_KEYUP, key, false), 1.f, queue);
        drain_marking_repeats(queue, frame);
        EXPECT_EQ(grid.launches, 1);

        // The next press of the key is a new one.
        queue_sdl_input(sdl_key(SDL_KEYDOWN, key, false), 1.f, queue);
        queue_sdl_input(sdl_key(SDL_KEYUP, key, false), 1.f, queue);
        drain_marking_repeats(queue, frame);
        EXPECT_EQ(grid.launches, 2);
    }
}

TEST(InputQueue, MarksOnlyTheRepeatedPressesOfAHeldKey) {
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    InputQueue queue;
    queue.push(InputEvent::key(kA, true));
    queue.push(InputEvent::key(kA, false));
    queue.push(InputEvent::key(kA, true, {}, true));
    queue.push(InputEvent::key(kA, false));
    // Frame by frame: whether the key is down and whether that press is a repeat.
    const std::vector<std::pair<bool, bool>> expected = {
        {true, false}, {false, false}, {true, true}, {false, false}};
    for (const auto& [down, repeat] : expected) {
        queue.feed_frame(io);
        EXPECT_EQ(io.KeysDown[kA], down);
        EXPECT_EQ(queue.repeated_presses(), repeat ? std::vector<int>{kA} : std::vector<int>{});
        ui.frame([] {});
    }
    EXPECT_FALSE(queue.pending());
}

}  // namespace
