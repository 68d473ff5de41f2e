#pragma once
// Starting the platform's side of accessibility for the window: AT-SPI on
// Linux (src/access/atk), UI Automation on Windows (src/access/uia). The build
// compiles one of them.
#include <functional>
#include <memory>
#include <string>

#include "access/tree.hpp"

namespace accessibility {

struct AdapterStart {
    // The window's native handle: its HWND on Windows; unused on Linux.
    void* native_window = nullptr;
    std::string window_title;
    // The language of the window's texts, as gettext names it ("de",
    // "pt_BR"; "en" for English), so that a reader picks the right voice.
    std::string locale = "en";
    // Hands a reader's action to the window thread and wakes it. Any thread;
    // never blocks.
    std::function<void(AccessAction)> post_action;
    // Asks the window thread for a frame (so that a tree is built and
    // published) without any action: for instance when the first reader
    // arrives. Any thread; never blocks.
    std::function<void()> request_frame;
};

// The adapter for this platform, or nothing when no reader can be served
// (Linux: NO_AT_BRIDGE=1, or no accessibility bus): the launcher then runs on
// without building any tree.
std::unique_ptr<AccessAdapter> start_platform_adapter(const AdapterStart& start);

}  // namespace accessibility
