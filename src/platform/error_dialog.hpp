#pragma once
#include <string_view>

namespace platform {

// Shows a fatal error where a player sees it: a message box on Windows, where
// a windowed program's stderr goes nowhere. Nothing on other systems, where
// the error on stderr is enough. Returns once the player has closed it.
void show_error_dialog(std::string_view message);

}  // namespace platform
