#pragma once
// The pictures built into the launcher, one row per image, and their
// textures: made from the stored bytes the first time a tile is drawn, then
// kept in the tile's slot for the rest of the run.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "images/rgba_image.hpp"
#include "ui/texture.hpp"

namespace pages::home {

class TilePicturePreload;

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

// The launcher page's state: the four tile pictures, each made on first use
// and then kept for the rest of the run. Tile numbers are the grid's.
struct TileTextures {
    std::optional<ui::Texture> emblem_texture;  // tile 2, the account tile
    std::optional<ui::Texture> aworld_texture;  // tile 1, the ActiveWorlds tile
    std::optional<ui::Texture> qorra2_texture;  // tile 3, the web emulator tile
    std::optional<ui::Texture> norvel_texture;  // tile 0, the sync tool tile
    // The pictures decoded ahead at start-up, taken at their first use; owned
    // by the application. None in a page made without them.
    TilePicturePreload* preload = nullptr;
};

// The slot's texture; on an empty slot the image is uploaded first, taken
// from `preload` when it has it, else decoded here. Nothing when the image
// cannot be decoded or uploaded: the slot stays empty and the next call tries
// again.
std::optional<ImTextureID> tile_texture(std::optional<ui::Texture>& slot, const TileImage& image,
                                        TilePicturePreload* preload = nullptr);

// The stored bytes as RGBA: PNGs decoded, SVGs rasterised at their own size.
std::optional<images::RgbaImage> decode_tile_image(const TileImage& image);

// A picture ready for upload: its pixels and, for the smoothed pictures, the
// mipmap levels below them.
struct PreparedPicture {
    images::RgbaImage image;
    std::vector<images::RgbaImage> mip_levels;
};
// Decodes the picture and makes its levels; any thread.
std::optional<PreparedPicture> prepare_tile_picture(const TileImage& image);

// Clamped at the edges, the row's filter both ways, and mipmaps for the
// smoothed pictures: they are drawn at 40 points, up to 25 times smaller
// than their pixels, which a single linear sample per pixel would alias.
ui::TextureOptions tile_texture_options(const TileImage& image);

}  // namespace pages::home
