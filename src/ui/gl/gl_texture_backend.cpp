/*
 * Turns an RGBA image into an OpenGL texture whose handle is the texture's name cast to the
 * toolkit's id type. The filter options decide the sampling and whether smaller levels are
 * uploaded after level 0, and the returned Texture carries the function that deletes the name. The
 * caller's 2D binding is put back before returning.
 */
#include "ui/gl/gl_texture_backend.hpp"

#include <SDL_opengl.h>

#include <cstdint>
#include <span>
#include <vector>

#include "images/mipmaps.hpp"

namespace ui {

using images::mipmap_chain;
using images::RgbaImage;

namespace {

void upload_level(GLint level, const RgbaImage& image) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, static_cast<GLsizei>(image.width),
                 static_cast<GLsizei>(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
}

}  // namespace

std::optional<Texture> GlTextureBackend::create(std::string_view, const RgbaImage& image,
                                                const TextureOptions& options) {
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return std::nullopt;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    const bool nearest = options.filter == TextureFilter::Nearest;
    const bool mipmaps = options.mipmaps && !nearest;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    // OpenGL's default minifying filter expects mipmaps, and a texture holding level 0 alone would
    // be incomplete with it, so a filter is set in each case.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    nearest ? GL_NEAREST : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    upload_level(0, image);
    if (mipmaps) {
        // The levels are made on the CPU: small, and unlike glGenerateMipmap
        // they cost a software GL driver no shader compilation at start-up.
        std::vector<RgbaImage> made;
        std::span<const RgbaImage> levels = options.mip_levels;
        // Levels supplied by the caller are used as they are. Otherwise `made` owns the new ones
        // and the span only views them, so `made` must outlive the loop.
        if (levels.empty()) levels = made = mipmap_chain(image);
        GLint level = 1;
        for (const RgbaImage& smaller : levels) upload_level(level++, smaller);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    const auto texture_id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
    return Texture(texture_id, image.width, image.height, [](ImTextureID released) {
        const auto gl_id = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(released));
        glDeleteTextures(1, &gl_id);
    });
}

}  // namespace ui
