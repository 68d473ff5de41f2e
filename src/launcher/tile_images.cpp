/*
 * Defines the rows that tie each embedded picture to its texture name, format and filter; a row
 * holds the address of an accessor function, so no image is decoded here.
 */
#include "launcher/tile_images.hpp"

#include <embedded/aworld_png.hpp>
#include <embedded/emblem_svg.hpp>
#include <embedded/norvel_png.hpp>
#include <embedded/qorra2_svg.hpp>

// The small logo keeps its hard pixel edges; the others are smoothed.
const TileImage NORVEL_PNG{"norvel_png", ImageFormat::Png, &embedded::norvel_png,
                           ui::TextureFilter::Nearest};
const TileImage AWORLD_PNG{"aworld_png", ImageFormat::Png, &embedded::aworld_png,
                           ui::TextureFilter::Linear};
const TileImage EMBLEM_SVG{"emblem_svg", ImageFormat::Svg, &embedded::emblem_svg,
                           ui::TextureFilter::Linear};
const TileImage QORRA2_SVG{"qorra2_svg", ImageFormat::Svg, &embedded::qorra2_svg,
                           ui::TextureFilter::Linear};
