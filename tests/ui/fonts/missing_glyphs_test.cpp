// Finding the characters of a text that a font does not hold yet.
#include "ui/fonts/missing_glyphs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::string text;
    std::vector<ImWchar> present;   // what the font already holds
    std::vector<ImWchar> before;    // what was noted already
    std::vector<ImWchar> expected;  // noted afterwards, in order
};

TEST(MissingGlyphs, CollectsEachAbsentCharacterOnceInTextOrder) {
    const std::vector<Case> cases = {
        {"ascii only", "Account created", {}, {}, {}},
        {"empty", "", {}, {}, {}},
        {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", {}, {}, {0x041F, 0x0440, 0x0438}},
        {"repeated", "\xD0\xB0\xD0\xB0 \xD0\xB0", {}, {}, {0x0430}},
        {"some present", "\xCE\xB1\xCE\xB2\xCE\xB3", {0x03B2}, {}, {0x03B1, 0x03B3}},
        {"noted before", "\xCE\xB1\xCE\xB2", {}, {0x03B1}, {0x03B1, 0x03B2}},
        {"between ascii",
         "a\xD0\x96"
         "b",
         {},
         {},
         {0x0416}},
        {"cjk", "\xE4\xBD\xA0\xE5\xA5\xBD", {}, {}, {0x4F60, 0x597D}},
        // Characters beyond U+FFFF are their own: an emoji needs its glyph.
        {"beyond the BMP", "x\xF0\x9F\x98\x80y\xC3\xA9", {}, {}, {0x1F600, 0x00E9}},
        {"game controller after ascii", "Welcome \xF0\x9F\x8E\xAE", {}, {}, {0x1F3AE}},
        {"last code point", "\xF4\x8F\xBF\xBF", {}, {}, {0x10FFFF}},
        {"emoji present", "\xF0\x9F\x8E\xAE\xF0\x9F\x98\x80", {0x1F3AE}, {}, {0x1F600}},
        // Past U+10FFFF is no character: drawn as U+FFFD.
        {"beyond unicode", "\xF4\x90\x80\x80", {}, {}, {0xFFFD}},
        // A stray byte is drawn as U+FFFD, so that is what the font must hold.
        {"malformed",
         "a\xFF"
         "b",
         {},
         {},
         {0xFFFD}},
    };
    for (const Case& c : cases) {
        std::vector<ImWchar> noted = c.before;
        const auto has_glyph = [&](ImWchar ch) {
            return std::find(c.present.begin(), c.present.end(), ch) != c.present.end();
        };
        const bool added = ui::collect_missing_glyphs(c.text, has_glyph, noted);
        EXPECT_EQ(noted, c.expected) << c.name;
        EXPECT_EQ(added, noted.size() > c.before.size()) << c.name;
    }
}

TEST(MissingGlyphs, AsciiIsNeverLookedUp) {
    int lookups = 0;
    std::vector<ImWchar> noted;
    ui::collect_missing_glyphs(
        "Connection failed 0123456789 ~!@#",
        [&](ImWchar) {
            ++lookups;
            return false;
        },
        noted);
    EXPECT_EQ(lookups, 0);
    EXPECT_TRUE(noted.empty());
}

}  // namespace
