/*
 * Hands images to the backend installed in the frame context and gives back shared texture
 * handles.
 */
#include "ui/texture.hpp"

#include <utility>

#include "ui/frame_context.hpp"

namespace ui {

using images::RgbaImage;

Texture::Texture(ImTextureID id, std::uint32_t width, std::uint32_t height,
                 std::function<void(ImTextureID)> release)
    : state_(std::make_shared<State>(id, width, height, std::move(release))) {}

void set_texture_backend(TextureBackend* backend) {
    // Only the pointer is kept, so the backend has to outlive its use here.
    frame_context().textures = backend;
}

std::optional<Texture> create_texture(std::string_view name, const RgbaImage& image,
                                      const TextureOptions& options) {
    const FrameContext* context = current_frame_context();
    // The backend is never asked for an image with a zero side.
    if (!context || !context->textures || image.width == 0 || image.height == 0)
        return std::nullopt;
    return context->textures->create(name, image, options);
}

}  // namespace ui
