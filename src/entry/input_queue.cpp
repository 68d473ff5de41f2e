#include "entry/input_queue.hpp"

#include <utility>

namespace entry {

InputEvent InputEvent::key(int index, bool down, KeyModifiers mods, bool repeat) {
    InputEvent e;
    e.kind = Kind::Key;
    e.code = index;
    e.down = down;
    e.mods = mods;
    e.repeat = down && repeat;
    return e;
}

InputEvent InputEvent::characters(std::string utf8) {
    InputEvent e;
    e.kind = Kind::Text;
    e.text = std::move(utf8);
    return e;
}

InputEvent InputEvent::mouse_button(int button, bool down, ImVec2 position) {
    InputEvent e;
    e.kind = Kind::MouseButton;
    e.code = button;
    e.down = down;
    e.position = position;
    return e;
}

InputEvent InputEvent::mouse_move(ImVec2 position) {
    InputEvent e;
    e.kind = Kind::MouseMove;
    e.position = position;
    return e;
}

void InputQueue::push(InputEvent event) {
    events_.push_back(std::move(event));
}

namespace {

constexpr int kKeyCount = static_cast<int>(sizeof(ImGuiIO::KeysDown) / sizeof(bool));

// What this frame has been handed so far.
struct FrameShare {
    bool key_changed[kKeyCount] = {};
    bool button_changed[InputQueue::MOUSE_BUTTONS] = {};
    bool any_button_changed = false;
    bool any_characters = false;
    bool any_key_pressed = false;
    bool modifiers_set = false;
    KeyModifiers modifiers;
};

bool same_place(ImVec2 a, ImVec2 b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

void InputQueue::feed_frame(ImGuiIO& io) {
    FrameShare share;
    repeated_presses_.clear();
    while (!events_.empty()) {
        const InputEvent& e = events_.front();
        bool wait = false;
        switch (e.kind) {
            case InputEvent::Kind::Key: {
                if (e.code < 0 || e.code >= kKeyCount) break;  // not a key the toolkit knows
                const bool change = io.KeysDown[e.code] != e.down;
                // A key's second change needs a frame of its own; the text
                // fields apply characters before key presses, so a press that
                // follows characters waits; and a press is seen only with the
                // modifiers that were held for it.
                wait =
                    (change && share.key_changed[e.code]) ||
                    (change && e.down && share.any_characters) ||
                    (share.any_key_pressed && share.modifiers_set && !(e.mods == share.modifiers));
                if (wait) break;
                io.KeysDown[e.code] = e.down;
                io.KeyCtrl = e.mods.ctrl;
                io.KeyShift = e.mods.shift;
                io.KeyAlt = e.mods.alt;
                io.KeySuper = e.mods.super;
                share.modifiers = e.mods;
                share.modifiers_set = true;
                if (change) {
                    share.key_changed[e.code] = true;
                    if (e.down) share.any_key_pressed = true;
                    if (e.repeat) repeated_presses_.push_back(e.code);
                }
                break;
            }
            case InputEvent::Kind::Text:
                // Characters typed after a key press in the same frame would
                // be applied before it.
                wait = share.any_key_pressed;
                if (wait) break;
                io.AddInputCharactersUTF8(e.text.c_str());
                share.any_characters = true;
                break;
            case InputEvent::Kind::MouseButton: {
                if (e.code < 0 || e.code >= MOUSE_BUTTONS) break;
                const auto b = static_cast<std::size_t>(e.code);
                const bool change = buttons_down_[b] != e.down;
                // A button's second change waits, and so does a change
                // elsewhere: the toolkit sees one pointer position per frame.
                wait = (change && share.button_changed[b]) ||
                       (share.any_button_changed && !same_place(e.position, pointer_));
                if (wait) break;
                pointer_ = e.position;
                pointer_known_ = true;
                buttons_down_[b] = e.down;
                if (change) {
                    share.button_changed[b] = true;
                    share.any_button_changed = true;
                }
                break;
            }
            case InputEvent::Kind::MouseMove:
            case InputEvent::Kind::MouseLeft: {
                const ImVec2 to =
                    e.kind == InputEvent::Kind::MouseMove ? e.position : ImVec2{-FLT_MAX, -FLT_MAX};
                // A press or release is seen where it happened.
                wait = share.any_button_changed && !same_place(to, pointer_);
                if (wait) break;
                pointer_ = to;
                pointer_known_ = true;
                break;
            }
            case InputEvent::Kind::Wheel:
                io.MouseWheelH += e.wheel.x;
                io.MouseWheel += e.wheel.y;
                break;
        }
        if (wait) break;
        events_.pop_front();
    }
    for (int b = 0; b < MOUSE_BUTTONS; ++b)
        io.MouseDown[b] = buttons_down_[static_cast<std::size_t>(b)];
    if (pointer_known_) io.MousePos = pointer_;
}

}  // namespace entry
