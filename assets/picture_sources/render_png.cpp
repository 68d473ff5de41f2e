// Renders an SVG drawing into an 8-bit RGBA PNG of a given pixel size, with
// the same rasteriser the launcher uses for its built-in drawings.
// Usage: render_png INPUT.svg WIDTH HEIGHT OUTPUT.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: render_png INPUT.svg WIDTH HEIGHT OUTPUT.png\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    if (!in || width <= 0 || height <= 0) {
        std::fprintf(stderr, "render_png: cannot read %s\n", argv[1]);
        return 1;
    }
    SDL_Surface* drawn = IMG_LoadSizedSVG_RW(in, width, height);
    SDL_RWclose(in);
    if (!drawn) {
        std::fprintf(stderr, "render_png: %s\n", IMG_GetError());
        return 1;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (!rgba || rgba->w != width || rgba->h != height || IMG_SavePNG(rgba, argv[4]) != 0) {
        std::fprintf(stderr, "render_png: cannot write %s\n", argv[4]);
        return 1;
    }
    SDL_FreeSurface(rgba);
    return 0;
}
