// When the launcher learns that a reader or another assistive tool runs: AT-SPI's
// status asked at start and watched for changes on a private session bus
// (run inside dbus-run-session, AT-SPI's settings in memory), and a watch
// without a bus, or with a bus that never answers, that stays quiet and
// stops. The cases run under ThreadSanitizer too.
#include "access/atk_loader/reader_status.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

using accessibility::atk_loader::ReaderStatusWatch;

// What an assistive tool tells AT-SPI (Orca sets IsEnabled; a desktop's
// screen reader switch sets ScreenReaderEnabled).
void set_status(const char* property, bool on) {
    const std::string command =
        std::string(
            "dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
            "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:") +
        property + " variant:boolean:" + (on ? "true" : "false") + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

class ReaderStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "run inside dbus-run-session";
        set_status("IsEnabled", false);
        set_status("ScreenReaderEnabled", false);
    }
};

TEST_F(ReaderStatus, ATurnedOnPropertyIsHeardWhetherSetBeforeOrAfterTheStart) {
    struct Case {
        const char* property;
        bool before_start;
    };
    const Case cases[] = {
        {"IsEnabled", false},
        {"IsEnabled", true},
        {"ScreenReaderEnabled", false},
        {"ScreenReaderEnabled", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + (c.before_start ? " set before" : " set after"));
        set_status("IsEnabled", false);
        set_status("ScreenReaderEnabled", false);
        if (c.before_start) set_status(c.property, true);
        std::atomic<int> heard{0};
        ReaderStatusWatch watch([&heard] { ++heard; });
        if (!c.before_start) {
            // The watch has asked, been told "nobody", and now hears the change.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(heard.load(), 0) << "heard a reader while both properties were false";
            set_status(c.property, true);
        }
        EXPECT_TRUE(wait_until([&] { return heard.load() >= 1; }, std::chrono::seconds(10)));
    }
}

TEST_F(ReaderStatus, ATurnedOffPropertyIsNotHeardAsAReader) {
    std::atomic<int> heard{0};
    ReaderStatusWatch watch([&heard] { ++heard; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One property on and off again while the other stays off: only the "on"
    // is a reader.
    set_status("IsEnabled", true);
    ASSERT_TRUE(wait_until([&] { return heard.load() >= 1; }, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int after_on = heard.load();
    set_status("IsEnabled", false);
    set_status("ScreenReaderEnabled", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(heard.load(), after_on) << "a property turned off was heard as a reader";
    // And the watch still listens.
    set_status("ScreenReaderEnabled", true);
    EXPECT_TRUE(wait_until([&] { return heard.load() > after_on; }, std::chrono::seconds(10)));
}

// A watch whose bus is missing or silent: never calls back, and its end
// returns (a bounded wait; the thread is left behind when the bus holds it).
TEST(ReaderStatusWithoutABus, StaysQuietAndStops) {
    const std::string saved =
        std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    char folder[] = "/tmp/zelquin-status-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string silent_path = std::string(folder) + "/silent";
    // A socket that accepts connections and never says a word.
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    silent_path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);

    const std::string addresses[] = {
        "unix:path=" + std::string(folder) + "/nothing-here",  // refused
        "unix:path=" + silent_path,                            // never answers
        "",                                                    // none at all
    };
    for (const auto& bus : addresses) {
        SCOPED_TRACE("bus \"" + bus + "\"");
        if (bus.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        const std::string runtime = std::string(folder);  // no "bus" socket in it
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::atomic<int> heard{0};
        {
            ReaderStatusWatch watch([&heard] { ++heard; });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_EQ(heard.load(), 0);
    }
    close(silent);
    unlink(silent_path.c_str());
    rmdir(folder);
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
