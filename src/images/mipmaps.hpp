#pragma once
#include <vector>

#include "images/rgba_image.hpp"

namespace images {

// The next smaller level of a mipmap chain: each side halved (rounded down,
// at least 1), every pixel the average of the 2 × 2 block above it. Colours
// are averaged weighted by alpha, so transparent neighbours do not darken the
// edge of a drawing; the result keeps straight alpha.
RgbaImage half_size(const RgbaImage& image);

// The levels below `image` down to 1 × 1, largest first: each level is
// exactly half_size of the one above it. Made in one pass over the image:
// every row of a level is made as soon as the two rows above it exist, while
// they are still in the cache, and all levels are allocated once up front.
std::vector<RgbaImage> mipmap_chain(const RgbaImage& image);

}  // namespace images
