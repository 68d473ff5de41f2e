#pragma once
// Turning the built-in pictures into RGBA images (straight alpha).
#include <optional>
#include <span>

#include "images/rgba_image.hpp"

namespace images {

// An SVG document at its intrinsic size: the root's width and height in
// pixels at 96 dpi or, where they are missing, its view box; at least 1 × 1.
std::optional<RgbaImage> rasterize_svg_image(std::span<const unsigned char> svg);

// An SVG document scaled to fit width × height pixels (its aspect ratio kept).
std::optional<RgbaImage> rasterize_svg_image_at(std::span<const unsigned char> svg, int width,
                                                int height);

// A PNG of any colour type as 8-bit RGBA.
std::optional<RgbaImage> decode_png_image(std::span<const unsigned char> png);

}  // namespace images
