/*
 * Turns the embedded image bytes into textures in two stages. prepare_tile_picture does the
 * decoding and mipmap work without touching the UI, so it can run on the preload's worker, while
 * tile_texture does the upload and fills the slot. Both take their settings from
 * tile_texture_options, so the levels made ahead match what the upload asks for.
 */
#include "pages/home/tile_texture.hpp"

#include <embedded/aworld_png.hpp>
#include <embedded/emblem_svg.hpp>
#include <embedded/norvel_png.hpp>
#include <embedded/qorra2_svg.hpp>
#include <utility>

#include "images/image_decoding.hpp"
#include "images/mipmaps.hpp"
#include "pages/home/tile_picture_preload.hpp"

namespace pages::home {

using images::decode_png_image;
using images::mipmap_chain;
using images::rasterize_svg_image;
using images::RgbaImage;

// The small logo keeps its hard pixel edges; the others are smoothed.
const TileImage NORVEL_PNG{"norvel_png", ImageFormat::Png, &embedded::norvel_png,
                           ui::TextureFilter::Nearest};
const TileImage AWORLD_PNG{"aworld_png", ImageFormat::Png, &embedded::aworld_png,
                           ui::TextureFilter::Linear};
const TileImage EMBLEM_SVG{"emblem_svg", ImageFormat::Svg, &embedded::emblem_svg,
                           ui::TextureFilter::Linear};
const TileImage QORRA2_SVG{"qorra2_svg", ImageFormat::Svg, &embedded::qorra2_svg,
                           ui::TextureFilter::Linear};

std::optional<RgbaImage> decode_tile_image(const TileImage& image) {
    const auto bytes = image.bytes();
    switch (image.format) {
        case ImageFormat::Png:
            return decode_png_image(bytes);
        case ImageFormat::Svg:
            return rasterize_svg_image(bytes);
    }
    return std::nullopt;
}

ui::TextureOptions tile_texture_options(const TileImage& image) {
    ui::TextureOptions options;
    options.filter = image.filter;
    // The filter alone decides this: of the four pictures only NORVEL_PNG, with Nearest, goes
    // without mipmaps.
    options.mipmaps = image.filter == ui::TextureFilter::Linear;
    return options;
}

std::optional<PreparedPicture> prepare_tile_picture(const TileImage& image) {
    std::optional<RgbaImage> pixels = decode_tile_image(image);
    if (!pixels) return std::nullopt;
    PreparedPicture picture{std::move(*pixels), {}};
    // The levels are made from picture.image because pixels has been moved from by now.
    if (tile_texture_options(image).mipmaps) picture.mip_levels = mipmap_chain(picture.image);
    return picture;
}

std::optional<ImTextureID> tile_texture(std::optional<ui::Texture>& slot, const TileImage& image,
                                        TilePicturePreload* preload) {
    // A filled slot ends the call here, so later frames neither decode nor ask the preload.
    if (slot) return slot->id();
    // Decoded ahead at start-up, or here when that did not happen or failed.
    std::optional<PreparedPicture> picture;
    // This may block until the worker is done. The preload gives a picture only once, so if the
    // upload below fails, the next call gets nothing from it and decodes the image again here.
    if (preload) picture = preload->take(image);
    if (!picture) picture = prepare_tile_picture(image);
    if (!picture) return std::nullopt;
    ui::TextureOptions options = tile_texture_options(image);
    // Empty for a Nearest picture, whose options ask for no mipmaps either.
    options.mip_levels = picture->mip_levels;
    slot = ui::create_texture(image.id, picture->image, options);
    // The pixels are released here: the texture holds them now.
    if (!slot) return std::nullopt;
    return slot->id();
}

}  // namespace pages::home
