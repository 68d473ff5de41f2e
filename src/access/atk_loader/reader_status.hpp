#pragma once
// Whether an assistive technology runs, as AT-SPI tells it on the session
// bus: the properties IsEnabled and ScreenReaderEnabled of org.a11y.Status
// (object /org/a11y/bus of org.a11y.Bus). A screen reader sets
// ScreenReaderEnabled; other assistive tools, test clients among them, set
// IsEnabled. Asked once and then watched (PropertiesChanged) on a thread of
// its own with a private connection (libdbus), so the caller's thread is
// never woken or held by the bus; idle while nothing changes.
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace accessibility::atk_loader {

class ReaderStatusWatch {
  public:
    // `on_wanted` is called on the watch's thread each time the answer (or a
    // change) says that either property is true. Without a session bus, or
    // without AT-SPI on it, it is never called and the watch idles.
    explicit ReaderStatusWatch(std::function<void()> on_wanted);
    // Stops the thread and waits for it, a bounded time: a bus that does not
    // answer the connection leaves the thread behind, and on_wanted is never
    // called after this.
    ~ReaderStatusWatch();
    ReaderStatusWatch(const ReaderStatusWatch&) = delete;
    ReaderStatusWatch& operator=(const ReaderStatusWatch&) = delete;

    struct State;

  private:
    std::shared_ptr<State> state_;  // shared with the thread
    std::future<void> ended_;
    std::thread thread_;
};

}  // namespace accessibility::atk_loader
