/*
 * Decodes SVG and PNG bytes held in memory into tightly packed RGBA images with SDL_image. The
 * public functions pick a loader; load_with wraps the bytes in a stream and runs it, and to_rgba
 * converts and copies the resulting surface. A failure at any of these steps comes back as
 * nullopt.
 */
#include "images/image_decoding.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <utility>

namespace images {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The stream borrows the bytes, so they must outlive it; the cast to int relies on load_with's
// size limit.
SDL_RWops* read_only_stream(std::span<const unsigned char> bytes) {
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

// Copies any surface into tightly packed R, G, B, A bytes.
std::optional<RgbaImage> to_rgba(SurfacePtr surface) {
    // A loader that failed arrives here as a null surface.
    if (!surface || surface->w <= 0 || surface->h <= 0) return std::nullopt;
    // The SVG rasteriser already draws RGBA: a converted copy would only hold
    // another full-size image in memory at the same time.
    SurfacePtr rgba =
        surface->format->format == SDL_PIXELFORMAT_RGBA32
            ? std::move(surface)
            : SurfacePtr(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return std::nullopt;
    RgbaImage image;
    image.width = static_cast<std::uint32_t>(rgba->w);
    image.height = static_cast<std::uint32_t>(rgba->h);
    const std::size_t row = std::size_t{image.width} * 4;
    image.pixels.resize(row * image.height);
    // SDL allows direct access to the pixels of some surfaces, such as RLE ones, only while they
    // are locked.
    if (SDL_LockSurface(rgba.get()) != 0) return std::nullopt;
    // Row by row, since SDL may pad its rows: 3 pixels fill 12 bytes here, though the pitch may be
    // 16.
    for (std::uint32_t y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + y * row,
                    static_cast<const unsigned char*>(rgba->pixels) + std::size_t(y) * rgba->pitch,
                    row);
    SDL_UnlockSurface(rgba.get());
    return image;
}

// Runs one of SDL_image's loaders over bytes in memory.
template <typename Loader>
std::optional<RgbaImage> load_with(Loader loader, std::span<const unsigned char> bytes) {
    // 0x7fffffff is the largest size that fits the int SDL takes.
    if (bytes.empty() || bytes.size() > 0x7fffffff) return std::nullopt;
    SDL_RWops* stream = read_only_stream(bytes);
    if (!stream) return std::nullopt;
    SurfacePtr surface(loader(stream));
    // These loaders leave the stream open, so it is closed here whether or not loading worked; the
    // surface has its own pixels and outlives it.
    SDL_RWclose(stream);
    return to_rgba(std::move(surface));
}

}  // namespace

std::optional<RgbaImage> rasterize_svg_image(std::span<const unsigned char> svg) {
    return load_with(IMG_LoadSVG_RW, svg);
}

std::optional<RgbaImage> rasterize_svg_image_at(std::span<const unsigned char> svg, int width,
                                                int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    return load_with(
        [width, height](SDL_RWops* stream) { return IMG_LoadSizedSVG_RW(stream, width, height); },
        svg);
}

std::optional<RgbaImage> decode_png_image(std::span<const unsigned char> png) {
    return load_with(IMG_LoadPNG_RW, png);
}

}  // namespace images
