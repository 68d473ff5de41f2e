/*
 * Finds no installed fonts: every look-up returns an empty list.
 */
#include "ui/fonts/system_fonts.hpp"

namespace ui {

std::vector<SystemFontFace> system_fonts_covering(std::span<const ImWchar>) {
    return {};
}

}  // namespace ui
