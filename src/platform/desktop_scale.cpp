/*
 * Picks the display scale from text settings, falling back step by step. choose_desktop_scale
 * tries GDK_SCALE, then the X resources, then 1, and a value that is malformed or out of range
 * counts as absent. Both sources pass through sane, so the result is always from 1 to 8.
 */
#include "platform/desktop_scale.hpp"

#include <charconv>

namespace platform {
namespace {

// Below 1 the text would drop under a legible size; above 8 the setting has
// gone wrong.
constexpr float kSmallestScale = 1.f;
constexpr float kLargestScale = 8.f;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<float> number(std::string_view text) {
    text = trim(text);
    float value = 0.f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "96" passes, "96dpi" does not.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> sane(float scale) {
    // Written as a negated range test so that NaN, which from_chars can read, is rejected too.
    if (!(scale >= kSmallestScale && scale <= kLargestScale)) return std::nullopt;
    return scale;
}

}  // namespace

std::optional<float> scale_from_x_resources(std::string_view resources) {
    constexpr std::string_view kKey = "Xft.dpi:";
    while (!resources.empty()) {
        const auto end = resources.find('\n');
        const std::string_view line = trim(resources.substr(0, end));
        // A last line without a newline leaves nothing to read, which ends the loop.
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        if (line.substr(0, kKey.size()) != kKey) continue;
        // The first Xft.dpi line decides, even when it is unusable: 144 gives 1.5, while 72 gives
        // 0.75 and so nothing.
        if (const auto dpi = number(line.substr(kKey.size()))) return sane(*dpi / 96.f);
        return std::nullopt;
    }
    return std::nullopt;
}

float choose_desktop_scale(const char* gdk_scale, std::optional<std::string_view> x_resources) {
    if (gdk_scale && *gdk_scale) {
        int whole = 0;
        const std::string_view text = trim(gdk_scale);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        // "2" is taken as 2, but "1.5" stops at the point and falls through to the X resources.
        if (error == std::errc() && end == text.data() + text.size())
            if (const auto scale = sane(static_cast<float>(whole))) return *scale;
    }
    if (x_resources)
        if (const auto scale = scale_from_x_resources(*x_resources)) return *scale;
    return 1.f;
}

}  // namespace platform
