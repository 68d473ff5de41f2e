#pragma once
// The tile pictures decoded ahead, on a worker thread started while the
// window is being made, so that the first launcher frame only uploads them.
// The application owns it and hands it to the page's TileTextures.
#include <array>
#include <future>
#include <optional>

#include "pages/home/tile_texture.hpp"

namespace pages::home {

class TilePicturePreload {
  public:
    // Starts decoding the four pictures.
    TilePicturePreload();
    // Waits for the decoding to end; pictures not taken are dropped.
    ~TilePicturePreload();
    TilePicturePreload(const TilePicturePreload&) = delete;
    TilePicturePreload& operator=(const TilePicturePreload&) = delete;

    // The picture of `image`, once, waiting for the decoding when it is still
    // running. Nothing when it was taken before or could not be made.
    std::optional<PreparedPicture> take(const TileImage& image);

  private:
    using Pictures = std::array<std::optional<PreparedPicture>, 4>;
    std::future<Pictures> decoding_;
    std::optional<Pictures> pictures_;
};

}  // namespace pages::home
