#pragma once
// The pictures built into the launcher, one row per image.
#include <span>
#include <string_view>

#include "ui/texture.hpp"

enum class ImageFormat { Png, Svg };

struct TileImage {
    std::string_view id;  // also the name of its texture
    ImageFormat format;
    std::span<const unsigned char> (*bytes)();  // the stored bytes
    ui::TextureFilter filter;                   // for magnification and minification
};

extern const TileImage NORVEL_PNG;  // 32 × 32, the logo as a small bitmap
extern const TileImage AWORLD_PNG;  // 95 × 96, a glossy bluish orb
extern const TileImage EMBLEM_SVG;  // 210 × 210, the logo drawing (also the window icon)
extern const TileImage QORRA2_SVG;  // 1000 × 1000, the web emulator's emblem
