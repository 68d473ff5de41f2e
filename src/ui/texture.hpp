#pragma once
// Textures handed to the toolkit for drawing. A Texture is a shared handle:
// the image is freed on the GPU when the last handle is dropped. Where the
// textures live (OpenGL in the program, a fake in tests) is decided by the
// installed backend.
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "images/rgba_image.hpp"

namespace ui {

enum class TextureFilter { Nearest, Linear };

struct TextureOptions {
    TextureFilter filter = TextureFilter::Linear;
    bool mipmaps = false;  // trilinear minification when set (linear filter only)
    // The levels below the image when they were made beforehand (see
    // mipmap_chain); empty: the backend makes them.
    std::span<const images::RgbaImage> mip_levels{};
};

class Texture {
  public:
    Texture(ImTextureID id, std::uint32_t width, std::uint32_t height,
            std::function<void(ImTextureID)> release);
    ImTextureID id() const { return state_->id; }
    std::uint32_t width() const { return state_->width; }
    std::uint32_t height() const { return state_->height; }

  private:
    struct State {
        // Built in place: a temporary State would release the image when it ends.
        State(ImTextureID id_, std::uint32_t width_, std::uint32_t height_,
              std::function<void(ImTextureID)> release_)
            : id(id_), width(width_), height(height_), release(std::move(release_)) {}
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State() {
            if (release) release(id);
        }
        ImTextureID id;
        std::uint32_t width, height;
        std::function<void(ImTextureID)> release;
    };
    std::shared_ptr<State> state_;
};

class TextureBackend {
  public:
    virtual ~TextureBackend() = default;
    virtual std::optional<Texture> create(std::string_view name, const images::RgbaImage& image,
                                          const TextureOptions& options) = 0;
};

// The backend create_texture uses in the current frame context; the program
// installs the OpenGL one.
void set_texture_backend(TextureBackend* backend);
std::optional<Texture> create_texture(std::string_view name, const images::RgbaImage& image,
                                      const TextureOptions& options);

}  // namespace ui
