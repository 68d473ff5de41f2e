// The desktop's display scale as the desktop states it: GDK_SCALE, or the
// X resource Xft.dpi over 96; 1 when neither says anything usable.
#include "platform/desktop_scale.hpp"

#include <gtest/gtest.h>

#include <optional>

using platform::choose_desktop_scale;

namespace {

struct ScaleCase {
    const char* name;
    const char* gdk_scale;                 // null: not set
    // An absent string and an empty one are separate cases: nullopt means there is no resource
    // string, "" one that holds no entries. Both must give 1.
    std::optional<const char*> resources;  // the X server's resource string
    float expected;
};

TEST(DesktopScale, ComesFromGdkScaleOrXftDpi) {
    const ScaleCase cases[] = {
        {"nothing set", nullptr, std::nullopt, 1.f},
        {"no resources at all", nullptr, "", 1.f},
        {"Xft.dpi 96", nullptr, "Xft.dpi:\t96\n", 1.f},
        {"Xft.dpi 192", nullptr, "Xft.dpi:\t192\n", 2.f},
        {"Xft.dpi 144 among others", nullptr,
         "*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5f},
        {"Xft.dpi without a final newline", nullptr, "Xft.hinting:\t1\nXft.dpi: 192", 2.f},
        {"a look-alike resource is not it", nullptr, "Xft.dpiX:\t192\nmy.Xft.dpi:\t192\n", 1.f},
        {"Xft.dpi not a number", nullptr, "Xft.dpi:\thigh\n", 1.f},
        {"Xft.dpi below 96 keeps 1", nullptr, "Xft.dpi:\t72\n", 1.f},
        {"Xft.dpi absurd", nullptr, "Xft.dpi:\t96000\n", 1.f},
        {"GDK_SCALE 2", "2", std::nullopt, 2.f},
        {"GDK_SCALE wins over Xft.dpi", "2", "Xft.dpi:\t96\n", 2.f},
        {"GDK_SCALE 1 wins over Xft.dpi", "1", "Xft.dpi:\t192\n", 1.f},
        {"GDK_SCALE empty falls back", "", "Xft.dpi:\t192\n", 2.f},
        {"GDK_SCALE not whole falls back", "1.5", "Xft.dpi:\t192\n", 2.f},
        {"GDK_SCALE 0 falls back", "0", std::nullopt, 1.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the text only when there is one, since the optional must not be dereferenced while
        // empty.
        const std::optional<std::string_view> resources =
            c.resources ? std::optional<std::string_view>(*c.resources) : std::nullopt;
        EXPECT_FLOAT_EQ(choose_desktop_scale(c.gdk_scale, resources), c.expected);
    }
}

}  // namespace
