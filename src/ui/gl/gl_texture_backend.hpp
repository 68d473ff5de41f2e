#pragma once
#include "ui/texture.hpp"

namespace ui {

// Textures in the current OpenGL context (RGBA8, clamped at the edges).
class GlTextureBackend final : public TextureBackend {
  public:
    std::optional<Texture> create(std::string_view name, const images::RgbaImage& image,
                                  const TextureOptions& options) override;
};

}  // namespace ui
