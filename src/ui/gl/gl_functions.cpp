/*
 * Fills a table of OpenGL function pointers through SDL for the context that is current when it
 * runs. The required entry points come first, and one missing among them fails the whole load. The
 * optional ones follow, behind a version or extension check, and stay null where they are not
 * offered. The extension check calls through the table itself, so it can only run once the
 * required part has succeeded.
 */
#include "ui/gl/gl_functions.hpp"

#include <SDL.h>

#include <cstring>

namespace ui {
namespace {

template <typename Function>
bool load(Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

// Some drivers hand out an address for any name, so the optional entry points
// are taken only where the context's version or extensions promise them.
bool has_extension(const GlFunctions& gl, const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension =
            reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}

int context_version() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Folds the version into one number that compares easily: 3.2 becomes 32 and 4.1 becomes 41.
    return major * 10 + minor;
}

}  // namespace

bool load_gl_functions(GlFunctions& gl) {
    gl = GlFunctions{};
    // Contexts before 3.0 don't know these two queries and leave the zeros in place, so they come
    // out as version 0 and are refused as well.
    if (context_version() < 30) return false;
    // The chain stops at the first name not found, leaving the later slots null; after a false
    // return the table is incomplete.
    const bool required =
        load(gl.ActiveTexture, "glActiveTexture") && load(gl.BlendEquation, "glBlendEquation") &&
        load(gl.BlendFuncSeparate, "glBlendFuncSeparate") && load(gl.GetStringi, "glGetStringi") &&
        load(gl.CreateShader, "glCreateShader") && load(gl.ShaderSource, "glShaderSource") &&
        load(gl.CompileShader, "glCompileShader") && load(gl.GetShaderiv, "glGetShaderiv") &&
        load(gl.GetShaderInfoLog, "glGetShaderInfoLog") &&
        load(gl.DeleteShader, "glDeleteShader") && load(gl.CreateProgram, "glCreateProgram") &&
        load(gl.AttachShader, "glAttachShader") && load(gl.DetachShader, "glDetachShader") &&
        load(gl.BindAttribLocation, "glBindAttribLocation") &&
        load(gl.LinkProgram, "glLinkProgram") && load(gl.GetProgramiv, "glGetProgramiv") &&
        load(gl.GetProgramInfoLog, "glGetProgramInfoLog") &&
        load(gl.DeleteProgram, "glDeleteProgram") && load(gl.UseProgram, "glUseProgram") &&
        load(gl.GetUniformLocation, "glGetUniformLocation") && load(gl.Uniform1i, "glUniform1i") &&
        load(gl.UniformMatrix4fv, "glUniformMatrix4fv") && load(gl.GenBuffers, "glGenBuffers") &&
        load(gl.BindBuffer, "glBindBuffer") && load(gl.BufferData, "glBufferData") &&
        load(gl.BufferSubData, "glBufferSubData") && load(gl.DeleteBuffers, "glDeleteBuffers") &&
        load(gl.GenVertexArrays, "glGenVertexArrays") &&
        load(gl.BindVertexArray, "glBindVertexArray") &&
        load(gl.DeleteVertexArrays, "glDeleteVertexArrays") &&
        load(gl.EnableVertexAttribArray, "glEnableVertexAttribArray") &&
        load(gl.VertexAttribPointer, "glVertexAttribPointer");
    if (!required) return false;

    const int version = context_version();
    // The result is ignored on purpose: a failed lookup leaves null, which already means "not
    // offered".
    if (version >= 32 || has_extension(gl, "GL_ARB_draw_elements_base_vertex"))
        load(gl.DrawElementsBaseVertex, "glDrawElementsBaseVertex");
    if (version >= 41 || has_extension(gl, "GL_ARB_get_program_binary")) {
        const bool all = load(gl.GetProgramBinary, "glGetProgramBinary") &&
                         load(gl.ProgramBinary, "glProgramBinary") &&
                         load(gl.ProgramParameteri, "glProgramParameteri");
        // Keeps the three together or not at all, so testing one pointer answers for all of them.
        if (!all)
            gl.GetProgramBinary = nullptr, gl.ProgramBinary = nullptr,
            gl.ProgramParameteri = nullptr;
    }
    return true;
}

}  // namespace ui
