#pragma once
// The one shader program the toolkit's draw lists are drawn with: loaded from
// the launcher's program cache when the driver takes the stored binary, else
// compiled from its sources and then stored. Loading skips the driver's
// shader compiler altogether; on Mesa that spares every start the set-up of
// its built-in function library (tens of thousands of allocations, ~7 MB).
#include <filesystem>
#include <optional>

#include "ui/gl/gl_functions.hpp"

namespace ui {

// Where the vertex shader takes its inputs.
inline constexpr GLuint POSITION_ATTRIBUTE = 0;
inline constexpr GLuint UV_ATTRIBUTE = 1;
inline constexpr GLuint COLOUR_ATTRIBUTE = 2;

enum class ProgramOrigin {
    Cache,              // the stored binary, taken by the driver
    CompiledAndStored,  // compiled; its binary now in the cache file
    Compiled,           // compiled; not stored (no cache file, or the driver gives no binary)
};

struct ShaderProgram {
    GLuint program = 0;
    GLint texture_uniform = -1;
    GLint projection_uniform = -1;
    ProgramOrigin origin = ProgramOrigin::Compiled;
};

// Needs the context current. Nothing when the shaders do not compile or link
// (what the driver said is logged to stderr). `cache_file` may be nothing:
// the program is then compiled and not stored.
std::optional<ShaderProgram> make_shader_program(
    const GlFunctions& gl, const std::optional<std::filesystem::path>& cache_file);

}  // namespace ui
