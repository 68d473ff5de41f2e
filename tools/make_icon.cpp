// Build-time helper for the Windows build: rasterises the emblem SVG at each
// icon size with the launcher's own rasteriser and writes a Windows .ico.
// Sizes below 256 are 32-bit BGRA bitmaps; the 256-pixel image is a PNG, as
// Windows expects for that size.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "images/image_decoding.hpp"

using images::rasterize_svg_image_at;
using images::RgbaImage;

namespace {

// The order here is the order of the images in the file: main encodes in this order and later
// looks each size up again by index for the directory.
constexpr std::array<int, 6> icon_sizes{16, 24, 32, 48, 64, 256};

using Bytes = std::vector<std::uint8_t>;

// Little-endian, as the ICO and BMP formats require; bits above the low 16 are dropped, so 0x1234
// goes out as 34 12.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A BITMAPINFOHEADER image: bottom-up BGRA rows, then an all-zero AND mask
// (transparency comes from the alpha channel).
Bytes bitmap_entry(const RgbaImage& image) {
    const std::uint32_t w = image.width, h = image.height;
    // The mask has one bit per pixel, with each row padded to a multiple of 4 bytes: a width of 24
    // gives 4 bytes, 48 gives 8.
    const std::uint32_t mask_row = ((w + 31) / 32) * 4;
    Bytes out;
    put32(out, 40);
    put32(out, w);
    put32(out, h * 2);  // colour rows plus mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    // For 16 px this is 1024 colour bytes plus 64 mask bytes, 1088; with the 40-byte header the
    // entry is 1128 bytes.
    put32(out, w * h * 4 + mask_row * h);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // The decrement inside the test visits h-1 down to 0 and ends the loop without using a wrapped
    // unsigned value.
    for (std::uint32_t row = h; row-- > 0;) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &image.pixels[(row * w + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    out.insert(out.end(), static_cast<std::size_t>(mask_row) * h, 0);
    return out;
}

// Gives nullopt when the surface, the stream or the PNG encoding fails; the surface and stream are
// released before the result is judged.
std::optional<Bytes> png_entry(const RgbaImage& image) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                          static_cast<int>(image.height), 32,
                                                          SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return std::nullopt;
    for (std::uint32_t row = 0; row < image.height; ++row) {
        // Copied row by row because the surface's pitch may be larger than width * 4.
        std::copy_n(&image.pixels[row * image.width * 4], image.width * 4,
                    static_cast<std::uint8_t*>(surface->pixels) + row * surface->pitch);
    }
    // The memory stream cannot grow, so the buffer is sized up front: for 256 px, 262144 pixel
    // bytes plus 65536 spare.
    Bytes out(image.pixels.size() + 65536);
    SDL_RWops* stream = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    // The 0 keeps the stream open after saving, so that its position can still be read as the
    // PNG's length; the buffer is then cut to that length.
    const bool saved = stream && IMG_SavePNG_RW(surface, stream, 0) == 0;
    const Sint64 size = stream ? SDL_RWtell(stream) : -1;
    if (stream) SDL_RWclose(stream);
    SDL_FreeSurface(surface);
    if (!saved || size <= 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(size));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_icon EMBLEM_SVG OUT_ICO\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_icon: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::vector<unsigned char> svg((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());

    std::vector<Bytes> entries;
    for (const int size : icon_sizes) {
        const auto image = rasterize_svg_image_at(svg, size, size);
        // The directory is written from the requested size, so an image of other dimensions would
        // contradict its own entry.
        if (!image || image->width != static_cast<std::uint32_t>(size) ||
            image->height != static_cast<std::uint32_t>(size)) {
            std::cerr << "make_icon: cannot rasterise " << argv[1] << " at " << size << " px\n";
            return 1;
        }
        auto entry = size >= 256 ? png_entry(*image) : std::optional<Bytes>(bitmap_entry(*image));
        if (!entry) {
            std::cerr << "make_icon: cannot encode the " << size << " px image\n";
            return 1;
        }
        entries.push_back(std::move(*entry));
    }

    Bytes ico;
    put16(ico, 0);  // reserved
    put16(ico, 1);  // icon
    put16(ico, static_cast<std::uint32_t>(entries.size()));
    // Image data starts after the 6-byte header and 16 bytes per directory entry: with six images
    // the first lies at 102, and the second at 102 + 1128 = 1230.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int size = icon_sizes[i];
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // 0 means 256
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put16(ico, 1);   // colour planes
        put16(ico, 32);  // bits per pixel
        put32(ico, static_cast<std::uint32_t>(entries[i].size()));
        put32(ico, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    // Must follow the directory's order with no gaps, since the offsets were summed that way.
    for (const auto& entry : entries) ico.insert(ico.end(), entry.begin(), entry.end());

    // Opened only once every image is encoded, so an earlier failure leaves an existing output
    // file as it was.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    if (!out) {
        std::cerr << "make_icon: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
