// The start-up floor: the least any SDL2 + OpenGL 3 window of the launcher's
// size does before its first picture. Opens a 650 × 680 window, clears it
// once, swaps, prints when that happened and exits.
//
// Output (stdout):
//   first_frame_ns=<CLOCK_MONOTONIC> cpu_ns=<process CPU up to the swap>
//   renderer=<GL_RENDERER>
#include <SDL.h>
#include <SDL_opengl.h>

#include <cinttypes>
#include <cstdio>

#include "bench_clock.hpp"

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("Zelquin floor window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         650, 680, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "floor window: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);

    glViewport(0, 0, 650, 680);
    glClearColor(0.961f, 0.969f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    const std::int64_t frame_at = bench::monotonic_ns();
    const std::int64_t cpu = bench::process_cpu_ns();
    std::printf("first_frame_ns=%" PRId64 " cpu_ns=%" PRId64 "\n", frame_at, cpu);
    std::printf("renderer=%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
