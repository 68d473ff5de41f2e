// The start-up work done on worker threads while the window is being made:
// the tile pictures decoded ahead and the font atlas built before any toolkit
// context exists. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <iterator>
#include <memory>
#include <utility>

#include "app/launcher_app.hpp"
#include "pages/home/tile_picture_preload.hpp"
#include "platform/background_task.hpp"
#include "support/headless_ui.hpp"
#include "ui/fonts/fonts.hpp"
#include "ui/frame_fonts.hpp"
#include "ui/frame_context.hpp"
#include "ui/widgets.hpp"

using pages::home::AWORLD_PNG;
using pages::home::EMBLEM_SVG;
using pages::home::NORVEL_PNG;
using pages::home::prepare_tile_picture;
using pages::home::QORRA2_SVG;
using pages::home::TileImage;
using pages::home::TilePicturePreload;

using app::LauncherApp;

using testing_support::HeadlessUi;

using platform::start_background_task;

namespace {

const TileImage* const kPictures[] = {&NORVEL_PNG, &AWORLD_PNG, &EMBLEM_SVG, &QORRA2_SVG};

TEST(StartupPreload, PicturesDecodedAheadAreTheSamePicturesHandedOutOnce) {
    TilePicturePreload preload;
    for (const TileImage* image : kPictures) {
        SCOPED_TRACE(image->id);
        const auto taken = preload.take(*image);
        const auto made_here = prepare_tile_picture(*image);
        ASSERT_TRUE(taken && made_here);
        EXPECT_EQ(taken->image.width, made_here->image.width);
        EXPECT_EQ(taken->image.pixels, made_here->image.pixels);
        ASSERT_EQ(taken->mip_levels.size(), made_here->mip_levels.size());
        for (std::size_t i = 0; i < taken->mip_levels.size(); ++i)
            EXPECT_EQ(taken->mip_levels[i].pixels, made_here->mip_levels[i].pixels);
        EXPECT_FALSE(preload.take(*image)) << "handed out twice";
    }
}

TEST(StartupPreload, TheFirstLauncherFrameUploadsThePreloadedPicturesWithTheirLevels) {
    HeadlessUi ui;
    auto owned = LauncherApp::start_picture_preload();
    TilePicturePreload& preload = *owned;
    LauncherApp app(std::move(owned));
    ui.frame(app);
    const auto& made = ui.textures().made();
    ASSERT_EQ(made.size(), 4u);
    for (const auto& m : made) {
        SCOPED_TRACE(m.name);
        // The smoothed pictures carry levels down to 1 × 1, made on the worker.
        std::size_t levels = 0;
        for (std::uint32_t side = std::max(m.width, m.height); side > 1; side /= 2) ++levels;
        EXPECT_EQ(m.mip_levels_given, m.options.mipmaps ? levels : 0u);
    }
    // Nothing is left to take: every picture went into its texture.
    for (const TileImage* image : kPictures) EXPECT_FALSE(preload.take(*image));
}

TEST(StartupPreload, APreloadNobodyTakesFromEndsCleanly) {
    // Destroyed at once, while its thread may still be decoding: alone, and
    // with the application that was given it before any frame.
    { TilePicturePreload preload; }
    { LauncherApp app(LauncherApp::start_picture_preload()); }

    // Nothing of them is left behind: a later application's preload still
    // decodes every picture, and its first frame takes them all from it and
    // uploads them whole.
    HeadlessUi ui;
    auto owned = LauncherApp::start_picture_preload();
    TilePicturePreload& preload = *owned;
    LauncherApp app(std::move(owned));
    ui.frame(app);
    for (const TileImage* image : kPictures) EXPECT_FALSE(preload.take(*image)) << image->id;
    const auto& made = ui.textures().made();
    ASSERT_EQ(made.size(), std::size(kPictures));
    for (const TileImage* image : kPictures) {
        SCOPED_TRACE(image->id);
        const auto expected = prepare_tile_picture(*image);
        ASSERT_TRUE(expected);
        const bool uploaded = std::any_of(made.begin(), made.end(), [&](const auto& m) {
            return m.width == expected->image.width && m.height == expected->image.height &&
                   m.pixels == expected->image.pixels;
        });
        EXPECT_TRUE(uploaded) << "the picture was not uploaded as decoded";
    }
}

TEST(StartupPreload, FontsBuiltOnAWorkerServeANewContext) {
    auto fonts_ready = start_background_task([] { return ui::prepare_fonts(1.f); });
    TilePicturePreload pictures;  // both workers at once, as at start-up
    ui::PreparedFonts fonts = fonts_ready.get();
    ASSERT_NE(fonts.atlas(), nullptr);
    EXPECT_TRUE(fonts.atlas()->IsBuilt());

    ImGuiContext* context = ImGui::CreateContext(fonts.atlas());
    ui::FrameContext widgets_state;
    widgets_state.fonts.install(fonts);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {650.f, 680.f};
    io.DeltaTime = 1.f / 60.f;
    for (int frame = 0; frame < 2; ++frame) {  // a new window shows from its second frame
        ImGui::NewFrame();
        ImGui::Begin("##test");
        ui::label("Account created");
        ImGui::End();
        ImGui::Render();
    }
    EXPECT_EQ(ImGui::GetFont(), ui::font(ui::BODY_TEXT_SIZE));
    EXPECT_NE(ui::font(ui::BODY_TEXT_SIZE)->FindGlyphNoFallback('A'), nullptr);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    ImGui::DestroyContext(context);
}

}  // namespace
