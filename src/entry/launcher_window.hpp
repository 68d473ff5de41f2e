#pragma once
#include <functional>
#include <optional>
#include <string>

namespace app {
class LauncherApp;
}

namespace entry {

// Observation points for measuring the program (benchmarks); the shipped
// program passes none.
struct LauncherWindowHooks {
    // After each frame: the app as drawn, and the CPU time of the frame's UI
    // work (from the start of the frame to the draw data) in seconds. Return
    // true to close the window.
    std::function<bool(const app::LauncherApp& app, double ui_cpu_seconds)> after_frame;
    // Before each frame's UI work: may change the app (e.g. request a page).
    std::function<void(app::LauncherApp& app)> before_frame;
};

// Opens the launcher's window and runs its event loop until the window is
// closed. Returns nothing on a normal close, or the description of why the
// window or its OpenGL context could not be made or kept.
std::optional<std::string> run_launcher_window(const struct LauncherWindowHooks* hooks = nullptr);

}  // namespace entry
