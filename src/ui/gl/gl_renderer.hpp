#pragma once
// Draws the toolkit's draw lists with OpenGL 3: alpha blending, one scissor
// rectangle and one texture per command, positions in points mapped onto the
// framebuffer's pixels. Also keeps the font atlas's texture.
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "ui/gl/gl_functions.hpp"
#include "ui/gl/gl_shader_program.hpp"

namespace ui {

class GlRenderer {
  public:
    // Needs the window's OpenGL context current, as every call does. Nothing
    // when the context cannot draw (older than OpenGL 3.0, or the shaders
    // fail). `program_cache` is the file for the shader program's binary.
    static std::unique_ptr<GlRenderer> create(
        const std::optional<std::filesystem::path>& program_cache);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    ProgramOrigin program_origin() const { return program_.origin; }

    // The atlas's pixels as the font texture (replacing an earlier one); the
    // atlas's own copy of them is dropped once the texture holds them.
    void upload_fonts(ImFontAtlas& atlas);
    void render(const ImDrawData& draw_data);

  private:
    GlRenderer(const GlFunctions& gl, const ShaderProgram& program);
    void set_up_state(const ImDrawData& draw_data, int framebuffer_width, int framebuffer_height);

    GlFunctions gl_;
    ShaderProgram program_;
    GLuint vertex_array_ = 0, vertex_buffer_ = 0, index_buffer_ = 0, font_texture_ = 0;
    GLsizeiptr vertex_buffer_size_ = 0, index_buffer_size_ = 0;
};

}  // namespace ui
