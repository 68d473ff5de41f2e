#include "entry/window_icon.hpp"

#include <embedded/emblem_svg.hpp>
#include <utility>

#include "images/image_decoding.hpp"

namespace entry {

using images::rasterize_svg_image;

std::optional<WindowIcon> window_icon_rgba() {
    auto image = rasterize_svg_image(embedded::emblem_svg());
    if (!image) return std::nullopt;
    // Window systems expect straight alpha, which is what the rasteriser gives.
    return WindowIcon{image->width, image->height, std::move(image->pixels)};
}

}  // namespace entry
