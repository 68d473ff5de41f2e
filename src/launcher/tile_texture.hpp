#pragma once
// Tile pictures as textures: made from the stored bytes the first time a tile
// is drawn, then kept in the tile's slot for the rest of the run.
#include <optional>

#include "images/rgba_image.hpp"
#include "launcher/tile_images.hpp"
#include "ui/texture.hpp"

// The slot's texture; on an empty slot the image is decoded and uploaded
// first. Nothing when the image cannot be decoded or uploaded: the slot stays
// empty and the next call tries again.
std::optional<ImTextureID> tile_texture(std::optional<ui::Texture>& slot, const TileImage& image);

// The stored bytes as RGBA: PNGs decoded, SVGs rasterised at their own size.
std::optional<RgbaImage> decode_tile_image(const TileImage& image);

// Clamped at the edges, the row's filter both ways, and mipmaps for the
// smoothed pictures: they are drawn at 40 points, up to 25 times smaller
// than their pixels, which a single linear sample per pixel would alias.
ui::TextureOptions tile_texture_options(const TileImage& image);
