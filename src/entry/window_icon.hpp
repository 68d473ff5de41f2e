#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace entry {

// The window icon: width × height pixels of R, G, B, A (straight alpha), rows
// from the top.
struct WindowIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The logo drawing rasterised at its intrinsic size; nothing when that fails.
std::optional<WindowIcon> window_icon_rgba();

}  // namespace entry
