#include "entry/sdl_input.hpp"

#include <cfloat>

namespace entry {
namespace {

ImVec2 to_points(int x, int y, float pixels_per_point) {
    return {static_cast<float>(x) / pixels_per_point, static_cast<float>(y) / pixels_per_point};
}

int button_index(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

KeyModifiers modifiers_of(Uint16 mod) {
    KeyModifiers m;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.alt = (mod & KMOD_ALT) != 0;
#ifndef _WIN32
    m.super = (mod & KMOD_GUI) != 0;
#endif
    return m;
}

}  // namespace

bool queue_sdl_input(const SDL_Event& event, float pixels_per_point, InputQueue& queue) {
    if (!(pixels_per_point > 0.f)) pixels_per_point = 1.f;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The key's own modifier state: the state SDL reports by the time
            // the event is read may already be that of a later event.
            const int key = event.key.keysym.scancode;
            const KeyModifiers mods = modifiers_of(event.key.keysym.mod);
            // A press of a key that is already down is a repeat: the desktop
            // repeating a held key, or quick taps whose releases SDL took for
            // repeats. Either way it is one more press for the text fields,
            // marked so that it activates no button.
            const bool repeat = event.type == SDL_KEYDOWN && event.key.repeat;
            if (repeat) queue.push(InputEvent::key(key, false, mods));
            queue.push(InputEvent::key(key, event.type == SDL_KEYDOWN, mods, repeat));
            return true;
        }
        case SDL_TEXTINPUT:
            queue.push(InputEvent::characters(event.text.text));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = button_index(event.button.button);
            if (button >= 0)
                queue.push(InputEvent::mouse_button(
                    button, event.type == SDL_MOUSEBUTTONDOWN,
                    to_points(event.button.x, event.button.y, pixels_per_point)));
            return true;
        }
        case SDL_MOUSEMOTION:
            queue.push(InputEvent::mouse_move(
                to_points(event.motion.x, event.motion.y, pixels_per_point)));
            return true;
        case SDL_MOUSEWHEEL: {
            InputEvent wheel;
            wheel.kind = InputEvent::Kind::Wheel;
            wheel.wheel = {static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)};
            queue.push(std::move(wheel));
            return true;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                InputEvent left;
                left.kind = InputEvent::Kind::MouseLeft;
                queue.push(std::move(left));
            }
            return false;  // the toolkit's backend follows the window's focus
        default:
            return false;
    }
}

void use_desktop_key_repeat(ImGuiIO& io) {
    io.KeyRepeatDelay = FLT_MAX;
}

}  // namespace entry
