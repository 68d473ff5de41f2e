/*
 * Turns a stored picture into RGBA pixels by its format and uploads them as a texture, which the
 * caller's slot then keeps for later calls.
 */
#include "launcher/tile_texture.hpp"

#include "images/image_decoding.hpp"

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
    // NORVEL_PNG, the one Nearest row, gets no mipmaps and is sampled from its full-size pixels
    // alone.
    options.mipmaps = image.filter == ui::TextureFilter::Linear;
    return options;
}

std::optional<ImTextureID> tile_texture(std::optional<ui::Texture>& slot, const TileImage& image) {
    if (slot) return slot->id();
    // The decoded pixels live only until the texture holds them.
    const std::optional<RgbaImage> pixels = decode_tile_image(image);
    // Returning before the slot is touched is what lets a later call try again.
    if (!pixels) return std::nullopt;
    slot = ui::create_texture(image.id, *pixels, tile_texture_options(image));
    if (!slot) return std::nullopt;
    return slot->id();
}
