/*
 * Draws the toolkit's draw lists with OpenGL, using one vertex array, one vertex buffer and one
 * index buffer that all lists share. Creation loads the entry points, then builds the program, and
 * gives null if either fails. Each render sets the whole pipeline state, then for each list
 * uploads its vertices and indices and runs its commands in order. Textures travel through the
 * toolkit as plain OpenGL names cast to its texture id type, the font atlas included. Creation,
 * uploads, rendering and destruction all need the OpenGL context to be current.
 */
#include "ui/gl/gl_renderer.hpp"

#include <cstddef>
#include <cstdint>

namespace ui {

std::unique_ptr<GlRenderer> GlRenderer::create(
    const std::optional<std::filesystem::path>& program_cache) {
    GlFunctions gl;
    if (!load_gl_functions(gl)) return nullptr;
    const auto program = make_shader_program(gl, program_cache);
    if (!program) return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(gl, *program));
}

GlRenderer::GlRenderer(const GlFunctions& gl, const ShaderProgram& program)
    : gl_(gl), program_(program) {
    gl_.GenVertexArrays(1, &vertex_array_);
    gl_.GenBuffers(1, &vertex_buffer_);
    gl_.GenBuffers(1, &index_buffer_);
    // The toolkit may split a long draw list at vertex offsets only where the
    // driver can draw from one.
    if (gl_.DrawElementsBaseVertex)
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

GlRenderer::~GlRenderer() {
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    gl_.DeleteBuffers(1, &index_buffer_);
    gl_.DeleteBuffers(1, &vertex_buffer_);
    gl_.DeleteVertexArrays(1, &vertex_array_);
    gl_.DeleteProgram(program_.program);
}

// Can be called again after the atlas has changed: the previous texture is deleted first and the
// atlas is given the new name.
void GlRenderer::upload_fonts(ImFontAtlas& atlas) {
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    font_texture_ = 0;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    glGenTextures(1, &font_texture_);
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete and the text would not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Zero means rows follow each other without gaps, as the atlas stores them; a row length left
    // over from another upload would skew the image.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_texture_)));
    // Frees the atlas's own copy of the pixels, so the pixels pointer is dead from here on.
    atlas.ClearTexData();
}

// Sets all the state that the draw calls rely on, since other code may have changed it. It runs at
// the start of a render and again when a draw list asks for a reset.
void GlRenderer::set_up_state(const ImDrawData& draw_data, int framebuffer_width,
                              int framebuffer_height) {
    glEnable(GL_BLEND);
    gl_.BlendEquation(GL_FUNC_ADD);
    // Colour blends by source alpha, while the alpha channel accumulates coverage: 0.5 drawn over
    // 0.5 gives 0.5 + 0.5 × 0.5 = 0.75.
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, framebuffer_width, framebuffer_height);

    // Points from the top-left corner of the display onto clip space, y down.
    const float left = draw_data.DisplayPos.x;
    const float right = draw_data.DisplayPos.x + draw_data.DisplaySize.x;
    const float top = draw_data.DisplayPos.y;
    const float bottom = draw_data.DisplayPos.y + draw_data.DisplaySize.y;
    // OpenGL reads this column by column, so the last row here is the translation. For an 800 ×
    // 600 display at the origin, x = 0 maps to -1 and x = 800 to 1, while y = 0 maps to 1 and y =
    // 600 to -1.
    const float projection[4][4] = {
        {2.0f / (right - left), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (top - bottom), 0.0f, 0.0f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {(right + left) / (left - right), (top + bottom) / (bottom - top), 0.0f, 1.0f},
    };
    gl_.UseProgram(program_.program);
    // Texture unit 0, the unit made active below, so that the textures bound while drawing are the
    // ones sampled.
    gl_.Uniform1i(program_.texture_uniform, 0);
    gl_.UniformMatrix4fv(program_.projection_uniform, 1, GL_FALSE, &projection[0][0]);
    gl_.ActiveTexture(GL_TEXTURE0);

    // The vertex array comes first because it records the index buffer binding and the attribute
    // layout. The attribute pointers in turn capture whichever vertex buffer is bound when they
    // are set.
    gl_.BindVertexArray(vertex_array_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    gl_.EnableVertexAttribArray(POSITION_ATTRIBUTE);
    gl_.EnableVertexAttribArray(UV_ATTRIBUTE);
    gl_.EnableVertexAttribArray(COLOUR_ATTRIBUTE);
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    gl_.VertexAttribPointer(POSITION_ATTRIBUTE, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
    gl_.VertexAttribPointer(UV_ATTRIBUTE, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
    // Normalised, so the shader sees colour bytes as 0 to 1: 255 arrives as 1.0 and 51 as 0.2.
    gl_.VertexAttribPointer(COLOUR_ATTRIBUTE, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
}

void GlRenderer::render(const ImDrawData& draw_data) {
    const int framebuffer_width =
        static_cast<int>(draw_data.DisplaySize.x * draw_data.FramebufferScale.x);
    const int framebuffer_height =
        static_cast<int>(draw_data.DisplaySize.y * draw_data.FramebufferScale.y);
    // A minimised window can have no area; leaving here also keeps the projection from dividing by
    // zero.
    if (framebuffer_width <= 0 || framebuffer_height <= 0) return;
    set_up_state(draw_data, framebuffer_width, framebuffer_height);

    const ImVec2 clip_offset = draw_data.DisplayPos;
    const ImVec2 clip_scale = draw_data.FramebufferScale;
    constexpr GLenum index_type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int list = 0; list < draw_data.CmdListsCount; ++list) {
        const ImDrawList& commands = *draw_data.CmdLists[list];
        const auto vertex_bytes = static_cast<GLsizeiptr>(commands.VtxBuffer.Size) *
                                  static_cast<GLsizeiptr>(sizeof(ImDrawVert));
        const auto index_bytes = static_cast<GLsizeiptr>(commands.IdxBuffer.Size) *
                                 static_cast<GLsizeiptr>(sizeof(ImDrawIdx));
        // Storage only grows and is reused by later lists and frames: lists of 3000, 8000 and 5000
        // bytes allocate for the first two only. These calls act on the buffers that set_up_state
        // left bound.
        if (vertex_buffer_size_ < vertex_bytes) {
            vertex_buffer_size_ = vertex_bytes;
            gl_.BufferData(GL_ARRAY_BUFFER, vertex_buffer_size_, nullptr, GL_STREAM_DRAW);
        }
        if (index_buffer_size_ < index_bytes) {
            index_buffer_size_ = index_bytes;
            gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, index_buffer_size_, nullptr, GL_STREAM_DRAW);
        }
        gl_.BufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, commands.VtxBuffer.Data);
        gl_.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, index_bytes, commands.IdxBuffer.Data);

        for (const ImDrawCmd& command : commands.CmdBuffer) {
            if (command.UserCallback) {
                // The reset request is a marker value and not a real function, so it must be
                // recognised here and never called.
                if (command.UserCallback == ImDrawCallback_ResetRenderState)
                    set_up_state(draw_data, framebuffer_width, framebuffer_height);
                else
                    command.UserCallback(&commands, &command);
                continue;
            }
            // The command's clip rectangle in framebuffer pixels; OpenGL counts
            // rows from the bottom.
            const ImVec2 clip_min((command.ClipRect.x - clip_offset.x) * clip_scale.x,
                                  (command.ClipRect.y - clip_offset.y) * clip_scale.y);
            const ImVec2 clip_max((command.ClipRect.z - clip_offset.x) * clip_scale.x,
                                  (command.ClipRect.w - clip_offset.y) * clip_scale.y);
            // An empty rectangle draws nothing, and a negative width or height would be an OpenGL
            // error.
            if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) continue;
            // With a framebuffer 600 high, a clip from 100 to 250 down from the top starts at row
            // 600 - 250 = 350 and is 150 high.
            glScissor(static_cast<int>(clip_min.x),
                      static_cast<int>(framebuffer_height - clip_max.y),
                      static_cast<int>(clip_max.x - clip_min.x),
                      static_cast<int>(clip_max.y - clip_min.y));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(
                                             reinterpret_cast<std::uintptr_t>(command.GetTexID())));
            // With an index buffer bound, this "pointer" is a byte offset into it: index 6 of
            // 16-bit indices becomes 12.
            const auto* first_index = reinterpret_cast<const void*>(
                static_cast<std::uintptr_t>(command.IdxOffset * sizeof(ImDrawIdx)));
            const auto count = static_cast<GLsizei>(command.ElemCount);
            // Without this entry point the constructor never set the vertex offset flag, so the
            // toolkit leaves the offsets at zero and the plain call draws the same.
            if (gl_.DrawElementsBaseVertex)
                gl_.DrawElementsBaseVertex(GL_TRIANGLES, count, index_type, first_index,
                                           static_cast<GLint>(command.VtxOffset));
            else
                glDrawElements(GL_TRIANGLES, count, index_type, first_index);
        }
    }
    // Clearing obeys the scissor too, so leaving it on would confine a later clear to the last
    // command's rectangle.
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace ui
