#pragma once
#include <vector>

#include "images/rgba_image.hpp"

// The next smaller level of a mipmap chain: each side halved (rounded down,
// at least 1), every pixel the average of the 2 × 2 block above it. Colours
// are averaged weighted by alpha, so transparent neighbours do not darken the
// edge of a drawing; the result keeps straight alpha.
RgbaImage half_size(const RgbaImage& image);

// The levels below `image` down to 1 × 1, largest first.
std::vector<RgbaImage> mipmap_chain(const RgbaImage& image);
