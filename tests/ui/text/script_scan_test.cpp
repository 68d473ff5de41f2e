// Which texts take the shaped path: only those holding a character that
// shaping or the bidirectional algorithm changes.
#include "ui/text/script_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Scan {
    const char* name;
    std::string text;
    // Expected for the whole text: Arabic letters after Latin ones are enough to make it true.
    bool shaped;
};

TEST(ScriptScan, OnlyTextThatShapingChangesIsShaped) {
    // The last three cases hold broken UTF-8. The scan has to go on after a stray byte to find the
    // Arabic behind it, while E0 A4, the first two of a Devanagari letter's three bytes, is no
    // character yet and does not count. The right-to-left mark's literal is split because the b
    // after it would otherwise be read as another hex digit.
    const std::vector<Scan> cases = {
        {"empty", "", false},
        {"ASCII", "Connecting to server...", false},
        {"Latin-1 and Latin Extended-A", "Caf\xC3\xA9 \xC5\x93uvre \xC3\x9F", false},
        {"Greek and Cyrillic", "\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\x9F\xD1\x80\xD0\xB8", false},
        {"Chinese and Japanese", "\xE4\xBD\xA0\xE5\xA5\xBD \xE3\x82\xA2\xE3\x82\xAB", false},
        {"arrows and dashes", "\xE2\x97\x80 Back \xE2\x80\x93 \xE2\x96\xB6", false},
        {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", true},
        {"Arabic after Latin", "Welcome, \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", true},
        {"Devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE", true},
        {"Thai", "\xE0\xB8\x97\xE0\xB8\xB5", true},
        {"a combining acute after e", "e\xCC\x81", true},
        {"a right-to-left mark",
         "a\xE2\x80\x8F"
         "b",
         true},
        {"an emoji", "ok \xF0\x9F\x98\x80", true},
        {"a stray continuation byte before Arabic", "\x80\xD8\xB3", true},
        {"a cut sequence", "abc \xE0\xA4", false},
        {"a lead byte before ASCII", "\xC3(", false},
    };
    for (const Scan& c : cases) EXPECT_EQ(ui::needs_shaping(c.text), c.shaped) << c.name;
}

}  // namespace
