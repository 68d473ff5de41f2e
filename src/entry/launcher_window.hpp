#pragma once
#include <optional>
#include <string>

// Opens the launcher's window and runs its event loop until the window is
// closed. Returns nothing on a normal close, or the description of why the
// window or its OpenGL context could not be made or kept.
std::optional<std::string> run_launcher_window();
