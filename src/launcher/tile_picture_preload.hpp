#pragma once
// The tile pictures decoded ahead, on a worker thread started before the
// window exists, so that the first launcher frame only uploads them.
#include <array>
#include <future>
#include <optional>

#include "launcher/tile_texture.hpp"

namespace launcher {

class TilePicturePreload {
  public:
    // Starts decoding the four pictures and makes them available to
    // tile_texture through take_preloaded_picture.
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

// The picture from the preload that is running, if any (window thread only).
std::optional<PreparedPicture> take_preloaded_picture(const TileImage& image);

}  // namespace launcher
