#pragma once
// SDL's keyboard, text and mouse events as input for the input queue.
#include <SDL.h>

#include "entry/input_queue.hpp"

namespace entry {

// Adds the event to the queue when it is keyboard, text or mouse input (window
// pixels become points by `pixels_per_point`); true when it was such input.
bool queue_sdl_input(const SDL_Event& event, float pixels_per_point, InputQueue& queue);

// Held keys repeat at the desktop's pace, as SDL's repeated presses, which
// the queue hands on as presses marked as repeats; the toolkit's own repeat is
// switched off so that it does not add its repeats to them.
void use_desktop_key_repeat(ImGuiIO& io);

}  // namespace entry
