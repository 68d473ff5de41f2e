// The start-up worker's work: the tile pictures turned into pixels (two PNGs
// decoded and two SVG drawings rasterised at their own size), the mipmap
// levels of the smoothed ones, in one pass and (for comparison) one level at
// a time, and the font atlas. (The upload into textures is part of the
// real-window start-up figures.)
#include <benchmark/benchmark.h>

#include "images/mipmaps.hpp"
#include "pages/home/tile_texture.hpp"
#include "ui/fonts/fonts.hpp"

using pages::home::AWORLD_PNG;
using pages::home::decode_tile_image;
using pages::home::EMBLEM_SVG;
using pages::home::NORVEL_PNG;
using pages::home::QORRA2_SVG;
using pages::home::TileImage;

using images::half_size;
using images::mipmap_chain;
using images::RgbaImage;

namespace {

void decode(benchmark::State& state, const TileImage* image) {
    for (auto _ : state) {
        auto pixels = decode_tile_image(*image);
        if (!pixels) {
            state.SkipWithError("the picture does not decode");
            return;
        }
        benchmark::DoNotOptimize(pixels->pixels.data());
    }
}

BENCHMARK_CAPTURE(decode, norvel_png, &NORVEL_PNG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, aworld_png, &AWORLD_PNG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, emblem_svg, &EMBLEM_SVG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, qorra2_svg, &QORRA2_SVG)->Unit(benchmark::kMillisecond);

void mipmaps(benchmark::State& state, const TileImage* image) {
    const auto pixels = decode_tile_image(*image);
    if (!pixels) {
        state.SkipWithError("the picture does not decode");
        return;
    }
    for (auto _ : state) {
        auto levels = mipmap_chain(*pixels);
        benchmark::DoNotOptimize(levels.data());
    }
}

void mipmaps_level_by_level(benchmark::State& state, const TileImage* image) {
    const auto pixels = decode_tile_image(*image);
    if (!pixels) {
        state.SkipWithError("the picture does not decode");
        return;
    }
    for (auto _ : state) {
        std::vector<RgbaImage> levels;
        for (const RgbaImage* above = &*pixels; above->width > 1 || above->height > 1;
             above = &levels.back())
            levels.push_back(half_size(*above));
        benchmark::DoNotOptimize(levels.data());
    }
}

void font_atlas(benchmark::State& state) {
    for (auto _ : state) {
        ui::PreparedFonts fonts = ui::prepare_fonts(1.f);
        benchmark::DoNotOptimize(fonts.atlas());
    }
}

BENCHMARK(font_atlas)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mipmaps, aworld_png, &AWORLD_PNG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mipmaps, emblem_svg, &EMBLEM_SVG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mipmaps, qorra2_svg, &QORRA2_SVG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mipmaps_level_by_level, qorra2_svg, &QORRA2_SVG)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
