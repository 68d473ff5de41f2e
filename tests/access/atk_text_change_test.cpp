// What a field's change is told as to readers: the part that changed alone,
// at its place in characters, so that a typed or deleted character is one
// character inserted or removed (and a password's growing row of bullets is
// one more bullet, never the whole row again).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "access/atk/atk_mirror.hpp"

namespace {

using accessibility::atk::text_change;

struct Case {
    const char* name;
    std::string before, now;
    std::size_t offset;
    std::string removed, inserted;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class TextChange : public ::testing::TestWithParam<Case> {};

TEST_P(TextChange, TellsThePartThatChanged) {
    const Case& c = GetParam();
    const auto change = text_change(c.before, c.now);
    EXPECT_EQ(change.offset, c.offset);
    EXPECT_EQ(change.removed, c.removed);
    EXPECT_EQ(change.inserted, c.inserted);
}

const std::string B = "\xE2\x80\xA2";  // a password's bullet

INSTANTIATE_TEST_SUITE_P(
    Fields, TextChange,
    ::testing::Values(Case{"typed_into_empty", "", "R", 0, "", "R"},
                      Case{"typed_at_end", "Reader On", "Reader One", 9, "", "e"},
                      Case{"deleted_at_end", "Reader One", "Reader On", 9, "e", ""},
                      Case{"typed_in_middle", "Rader", "Reader", 1, "", "e"},
                      Case{"same_letter_doubled", "Readr", "Reader", 4, "", "e"},
                      Case{"one_more_bullet", B + B + B, B + B + B + B, 3, "", B},
                      Case{"one_bullet_less", B + B, B, 1, B, ""},
                      Case{"replaced_all", "abc", "xyz", 0, "abc", "xyz"},
                      Case{"cleared", "Reader", "", 0, "Reader", ""},
                      // Multibyte characters that share their first bytes are whole.
                      Case{"accented_letters", "caf\xC3\xA9", "caf\xC3\xA8", 3, "\xC3\xA9",
                           "\xC3\xA8"},
                      Case{"after_accented", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9s", 3, "", "s"},
                      Case{"cjk_sharing_lead_bytes", "\xE4\xBD\xA0", "\xE4\xBD\xA1", 0,
                           "\xE4\xBD\xA0", "\xE4\xBD\xA1"},
                      Case{"cjk_sharing_last_bytes", "\xE4\xBD\xA0", "\xE5\xBD\xA0", 0,
                           "\xE4\xBD\xA0", "\xE5\xBD\xA0"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
