#pragma once
// The desktop's display scale: how many screen pixels one point of the
// window takes. SDL reports no scale on X11, so it is read where the
// desktop keeps it: GDK_SCALE in the environment (a whole number, as GTK
// reads it), otherwise the X resource Xft.dpi over 96.
#include <optional>
#include <string_view>

namespace platform {

// The scale for the window about to open; 1 when the desktop sets none.
float desktop_scale();

// The pure rules behind desktop_scale(), given the GDK_SCALE value (or null)
// and the X server's resource string (or nothing).
float choose_desktop_scale(const char* gdk_scale, std::optional<std::string_view> x_resources);
// The scale that an Xft.dpi line of an X resource string sets, if any.
std::optional<float> scale_from_x_resources(std::string_view resources);

}  // namespace platform
