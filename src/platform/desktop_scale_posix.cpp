#include <X11/Xlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/desktop_scale.hpp"

namespace platform {
namespace {

// The X server's resource string, as `xrdb -query` prints it: what the
// desktop (or xrdb -merge) stored on the root window.
std::optional<std::string> x_resource_string() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    std::optional<std::string> resources;
    if (const char* text = XResourceManagerString(display)) resources = text;
    XCloseDisplay(display);
    return resources;
}

}  // namespace

float desktop_scale() {
    const std::optional<std::string> resources = x_resource_string();
    return choose_desktop_scale(
        std::getenv("GDK_SCALE"),
        resources ? std::optional<std::string_view>(*resources) : std::nullopt);
}

}  // namespace platform
