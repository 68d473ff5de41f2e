#include "ui/texture.hpp"

#include <utility>

namespace ui {

using images::RgbaImage;

namespace {
// The one backend of the process, set by whoever owns the graphics context
// (the window, or a test's fake): textures outlive frames and are made from
// pages that know no frame.
TextureBackend* g_backend = nullptr;
}  // namespace

Texture::Texture(ImTextureID id, std::uint32_t width, std::uint32_t height,
                 std::function<void(ImTextureID)> release)
    : state_(std::make_shared<State>(id, width, height, std::move(release))) {}

void set_texture_backend(TextureBackend* backend) {
    g_backend = backend;
}

std::optional<Texture> create_texture(std::string_view name, const RgbaImage& image,
                                      const TextureOptions& options) {
    if (!g_backend || image.width == 0 || image.height == 0) return std::nullopt;
    return g_backend->create(name, image, options);
}

}  // namespace ui
