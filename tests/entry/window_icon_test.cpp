// The window icon is the logo drawing at 210 × 210 with straight alpha.
#include "entry/window_icon.hpp"

#include <gtest/gtest.h>

#include <embedded/emblem_svg.hpp>

#include "images/image_decoding.hpp"

using entry::window_icon_rgba;
using entry::WindowIcon;

using images::rasterize_svg_image;

namespace {

TEST(WindowIcon, IsTheLogoAt210By210WithFourBytesPerPixel) {
    const auto icon = window_icon_rgba();
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 210u);
    EXPECT_EQ(icon->height, 210u);
    ASSERT_EQ(icon->rgba.size(), 210u * 210u * 4u);

    const auto logo = rasterize_svg_image(embedded::emblem_svg());
    ASSERT_TRUE(logo.has_value());
    // Row-major from the top-left corner, exactly the rasterised pixels.
    EXPECT_EQ(icon->rgba, logo->pixels);
    // The corners lie outside the round badge; its centre is opaque.
    EXPECT_EQ(icon->rgba[3], 0) << "top-left pixel is transparent";
    const std::size_t centre = (105u * 210u + 105u) * 4u;
    EXPECT_EQ(icon->rgba[centre + 3], 255);
}

TEST(WindowIcon, SoftEdgesKeepTheirColourInsteadOfDarkening) {
    // With straight alpha a faint edge pixel of the yellow rim keeps a strong
    // red channel; multiplying colour by alpha twice would darken it towards black.
    const auto icon = window_icon_rgba();
    ASSERT_TRUE(icon.has_value());
    int faint = 0;
    for (std::size_t i = 0; i < icon->rgba.size(); i += 4) {
        const auto alpha = icon->rgba[i + 3];
        if (alpha < 24 || alpha > 224) continue;  // the faintest are rounding noise
        ++faint;
        EXPECT_GE(icon->rgba[i], 150) << "pixel " << i / 4 << " alpha " << int(alpha);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(faint, 50) << "the badge's edge should be anti-aliased";
}

}  // namespace
