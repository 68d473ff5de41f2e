#pragma once
// A key as the desktop gave it to the window, taken from SDL's system event
// (X11's key event) before SDL turns it into its own key and text events: the
// form a screen reader's key listener expects (keysym, hardware keycode,
// modifier mask, and the text or the keysym's name, as GTK gives them).
#include <SDL.h>

#include <optional>

#include "access/tree.hpp"

namespace entry {

// The key in `event` (an SDL_SYSWMEVENT carrying a key press or release);
// nothing for any other event, or where the desktop is not X11.
std::optional<accessibility::AccessKey> desktop_key(const SDL_Event& event);

}  // namespace entry
