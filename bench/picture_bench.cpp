// The tile pictures as the launcher page's first frame turns them into
// pixels: two PNGs decoded and two SVG drawings rasterised at their own size.
// (The upload into textures is part of the real-window start-up figures.)
#include <benchmark/benchmark.h>

#include "launcher/tile_texture.hpp"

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

}  // namespace

BENCHMARK_MAIN();
