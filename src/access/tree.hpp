#pragma once
// What a screen reader learns of the window: one tree per frame, made from the
// frame's widget record, compared with the last one and handed to the
// platform's adapter (AT-SPI on Linux, UI Automation on Windows) only when it
// changed. The adapters answer the readers' questions from the last tree they
// were given, on their own threads, and never touch the toolkit. What a reader
// asks the window to do comes back as an AccessAction, which the window thread
// applies in its next frame as it would a player's input.
//
// This header knows nothing of the toolkit or of any platform: the adapters
// include it alone.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace accessibility {

enum class AccessRole {
    Window,   // the root: the window, named by its title
    Heading,  // a page's header
    Group,    // a tile or a card: named by its title, described by its subtitle
    Label,    // static text (descriptions, the status line)
    Button,
    ToggleButton,   // has `pressed`
    TextField,      // has `text` and `text_length`
    PasswordField,  // `text` is empty: only `text_length` is given out
    Busy,           // "Connecting to server..." while a request runs
};

// Whether a status line tells of a success (drawn green) or a failure (pink).
enum class Outcome { None, Success, Failure };

// A rectangle in the window's client area, in pixels (the platform adds the
// window's position on screen).
struct AccessRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const AccessRect&) const = default;
};

struct AccessNode {
    // Stable from frame to frame while the same control is on screen (the
    // toolkit's id of the widget); unique within one tree. 0 is the root.
    std::uint32_t id = 0;
    AccessRole role = AccessRole::Label;
    std::string name;
    std::string description;
    std::string placeholder;      // fields: the hint shown while empty
    std::string text;             // text fields: what is typed; empty for passwords
    std::size_t text_length = 0;  // fields: characters typed (also for passwords)
    AccessRect bounds;
    bool enabled = true;
    bool focusable = false;
    bool focused = false;
    bool pressed = false;  // toggle buttons
    bool live = false;     // a polite live region (the status line)
    bool left_to_right_text =
        false;  // fields: the text reads left to right in a right-to-left window
    Outcome outcome = Outcome::None;
    std::vector<std::uint32_t> children;  // ids, in reading order

    bool operator==(const AccessNode&) const = default;
};

// Nodes in reading order, the root first; a node's children follow it.
struct AccessTree {
    std::vector<AccessNode> nodes;
    // Changes whenever the page changes, so adapters can announce it.
    std::uint32_t page_serial = 0;
    std::string page_name;
    // Where the window's client area starts on the screen, in pixels (the
    // AT-SPI adapter gives extents in screen coordinates; the window thread
    // knows the position, the adapter's thread may not ask the toolkit).
    int window_x = 0, window_y = 0;
    // The window holds the desktop's keyboard focus (readers present a
    // window when it becomes active, and ignore focus moves in others).
    bool window_active = false;

    const AccessNode* find(std::uint32_t id) const {
        for (const auto& n : nodes)
            if (n.id == id) return &n;
        return nullptr;
    }
    bool operator==(const AccessTree&) const = default;
};

// What a reader asks the window to do; applied by the window thread in its
// next frame, exactly as the same input from a player would be.
enum class ActionKind { Click, SetText, Focus, Toggle };
struct AccessAction {
    std::uint32_t node_id = 0;
    ActionKind kind = ActionKind::Click;
    std::string text;  // SetText only
};

// A key as the desktop's keyboard gave it to the window, before the window
// acts on it (X11's terms: keysym, hardware keycode, modifier mask).
struct AccessKey {
    bool press = true;
    unsigned state = 0;    // modifiers held (X11's mask)
    unsigned keysym = 0;   // what the key means in the current layout
    unsigned keycode = 0;  // which key it is on the keyboard
    std::string text;      // what it types, or the keysym's name when it types nothing visible
    std::uint32_t time = 0;
};

// The platform side. publish() is called on the window thread with each tree
// that differs from the last; it must return at once (hand the tree over,
// never wait for a reader). Actions are posted back through the sink the
// adapter was made with, from any thread.
class AccessAdapter {
  public:
    virtual ~AccessAdapter() = default;
    // True while a reader may be listening: the window thread builds trees
    // only then (no cost when nobody reads).
    virtual bool active() const = 0;
    virtual void publish(std::shared_ptr<const AccessTree> tree) = 0;
    // True while a reader listens to the keyboard: the window then offers
    // each key to offer_key before acting on it.
    virtual bool wants_keys() const { return false; }
    // Hands a key to the reader and waits for its answer, at most `limit`:
    // true when the reader keeps the key for itself (one of its own
    // commands), and the window must not act on it. False on no answer in
    // time, and at once while the reader has not answered an earlier key
    // (it still hears this one, in order).
    virtual bool offer_key(const AccessKey& /*key*/, std::chrono::milliseconds /*limit*/) {
        return false;
    }
};

}  // namespace accessibility
