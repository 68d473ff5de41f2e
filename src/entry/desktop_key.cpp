#include "entry/desktop_key.hpp"

#if defined(__linux__)
#include <SDL_syswm.h>  // brings Xlib's types and macros: kept to this file
#include <dlfcn.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

#include <string>
#endif

namespace entry {

#if defined(__linux__) && defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Xlib is in the process already when SDL drives an X11 window (SDL opens it
// itself); its two functions are looked up there rather than linked, so that
// a start without a reader loads nothing more.
using LookupString = int (*)(XKeyEvent*, char*, int, KeySym*, XComposeStatus*);
using KeysymToString = char* (*)(KeySym);

struct Xlib {
    LookupString lookup = nullptr;
    KeysymToString name = nullptr;
};

const Xlib& xlib() {
    static const Xlib functions = [] {
        Xlib f;
        if (void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
            f.lookup = reinterpret_cast<LookupString>(dlsym(lib, "XLookupString"));
            f.name = reinterpret_cast<KeysymToString>(dlsym(lib, "XKeysymToString"));
        }
        return f;
    }();
    return functions;
}

// XLookupString gives Latin-1.
std::string utf8_of_latin1(const char* text, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A character that shows ink: not a space, not a control character.
bool is_graphic(const char* text, int length) {
    if (length != 1) return length > 1;
    const auto c = static_cast<unsigned char>(text[0]);
    return (c > 0x20 && c < 0x7F) || c > 0xA0;
}

}  // namespace

std::optional<accessibility::AccessKey> desktop_key(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    XEvent x = event.syswm.msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) return std::nullopt;
    const Xlib& lib = xlib();
    if (!lib.lookup) return std::nullopt;
    char buffer[16] = {};
    KeySym keysym = 0;
    const int length = lib.lookup(&x.xkey, buffer, sizeof buffer, &keysym, nullptr);
    accessibility::AccessKey key;
    key.press = x.type == KeyPress;
    key.state = x.xkey.state;
    key.keysym = static_cast<unsigned>(keysym);
    key.keycode = x.xkey.keycode;
    key.time = static_cast<std::uint32_t>(x.xkey.time);
    // As GTK gives it: what the key types when that shows (or with Control
    // held), else the keysym's name ("space", "Tab", "BackSpace").
    if (length > 0 && (is_graphic(buffer, length) || (x.xkey.state & ControlMask))) {
        key.text = utf8_of_latin1(buffer, length);
    } else if (lib.name) {
        if (const char* name = lib.name(keysym)) key.text = name;
    }
    return key;
}

#else

std::optional<accessibility::AccessKey> desktop_key(const SDL_Event&) {
    return std::nullopt;
}

#endif

}  // namespace entry
