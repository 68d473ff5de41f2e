/*
 * Decodes the tile pictures on a background task and gives each one out at most once. The first
 * take moves the whole result from the future into pictures_, and later calls use only that.
 */
#include "pages/home/tile_picture_preload.hpp"

#include "platform/background_task.hpp"

namespace pages::home {

using platform::start_background_task;

namespace {

// In the order the tiles are drawn.
const std::array<const TileImage*, 4> kPictures = {&NORVEL_PNG, &AWORLD_PNG, &EMBLEM_SVG,
                                                   &QORRA2_SVG};

}  // namespace

TilePicturePreload::TilePicturePreload()
    : decoding_(start_background_task([] {
          Pictures pictures;
          for (std::size_t i = 0; i < kPictures.size(); ++i)
              pictures[i] = prepare_tile_picture(*kPictures[i]);
          return pictures;
      })) {}

TilePicturePreload::~TilePicturePreload() {
    // The future is no longer valid once take has collected it, and waiting on it then would be
    // undefined.
    if (decoding_.valid()) decoding_.wait();
}

std::optional<PreparedPicture> TilePicturePreload::take(const TileImage& image) {
    if (decoding_.valid()) pictures_ = decoding_.get();
    if (!pictures_) return std::nullopt;
    for (std::size_t i = 0; i < kPictures.size(); ++i) {
        if (kPictures[i]->id != image.id) continue;
        // Moving from an optional leaves it engaged, so the reset is what marks the picture as
        // taken.
        std::optional<PreparedPicture> taken = std::move((*pictures_)[i]);
        (*pictures_)[i].reset();
        return taken;
    }
    return std::nullopt;
}

}  // namespace pages::home
