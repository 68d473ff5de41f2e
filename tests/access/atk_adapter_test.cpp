// The AT-SPI adapter's own life, with the window thread's side played by the
// test: it starts only where a bus answers, asks for a first frame once it
// serves, takes trees handed over in quick succession from another thread
// while its own thread applies them, and stops cleanly at any point. Run
// inside dbus-run-session (a private session and accessibility bus); the
// threaded cases also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "access/platform_adapter.hpp"

namespace {

using accessibility::AccessNode;
using accessibility::AccessRole;
using accessibility::AccessTree;

// A window with a heading, a field and a button whose state follows `step`.
std::shared_ptr<const AccessTree> tree_at(int step) {
    auto tree = std::make_shared<AccessTree>();
    AccessNode root;
    root.id = 0;
    root.role = AccessRole::Window;
    root.name = "Zelquin Launcher";
    root.bounds = {0, 0, 650, 680};
    root.children = {1, 2, 3};
    AccessNode heading;
    heading.id = 1;
    heading.role = AccessRole::Heading;
    heading.name = step % 3 == 0 ? "Create Account" : "Account Management";
    heading.bounds = {10, 10, 300, 40};
    AccessNode field;
    field.id = 2;
    field.role = step % 2 ? AccessRole::PasswordField : AccessRole::TextField;
    field.name = "Username";
    field.text = field.role == AccessRole::TextField
                     ? std::string(static_cast<std::size_t>(step % 7), 'a')
                     : "";
    field.text_length = static_cast<std::size_t>(step % 7);
    field.focusable = true;
    field.focused = step % 4 == 0;
    field.bounds = {10, 60, 280, 24};
    AccessNode button;
    button.id = 3;
    button.role = AccessRole::Button;
    button.name = "Create Account";
    button.enabled = step % 5 != 0;
    button.focusable = button.enabled;
    button.bounds = {10, 100, 180, 36};
    tree->nodes = {root, heading, field, button};
    tree->page_serial = static_cast<std::uint32_t>(step / 10);
    tree->page_name = heading.name;
    return tree;
}

accessibility::AdapterStart start_counting(std::atomic<int>& frames) {
    accessibility::AdapterStart start;
    start.window_title = "Zelquin Launcher";
    start.post_action = [](accessibility::AccessAction) {};
    start.request_frame = [&frames] { ++frames; };
    return start;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST(AtkAdapter, NoAtBridgeStartsNothing) {
    setenv("NO_AT_BRIDGE", "1", 1);
    std::atomic<int> frames{0};
    EXPECT_EQ(accessibility::start_platform_adapter(start_counting(frames)), nullptr);
    unsetenv("NO_AT_BRIDGE");
}

TEST(AtkAdapter, ServesOnTheBusTakesTreesAndStops) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run inside dbus-run-session";
    std::atomic<int> frames{0};
    auto adapter = accessibility::start_platform_adapter(start_counting(frames));
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(wait_until([&] { return adapter->active(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(wait_until([&] { return frames.load() >= 1; }, std::chrono::seconds(5)));
    // Trees handed over faster than the adapter's thread applies them.
    for (int step = 0; step < 300; ++step) adapter->publish(tree_at(step));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int step = 300; step < 320; ++step) {
        adapter->publish(tree_at(step));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // No reader listens to the keyboard here (the bridge adds its key
    // listener once a reader registers for keys): the window is not asked
    // to offer keys, and a key offered anyway comes back unkept at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(adapter->wants_keys());
    accessibility::AccessKey key;
    key.keysym = 'a';
    key.keycode = 38;
    key.text = "a";
    EXPECT_FALSE(adapter->offer_key(key, std::chrono::seconds(5)));
    adapter.reset();  // joins its thread
}

TEST(AtkAdapter, StopsAtOnceAfterStarting) {
    std::atomic<int> frames{0};
    auto adapter = accessibility::start_platform_adapter(start_counting(frames));
    ASSERT_NE(adapter, nullptr);
    adapter->publish(tree_at(1));
    adapter.reset();
}

}  // namespace
