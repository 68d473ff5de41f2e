// Selecting characters of wrapped text with the pointer: drags, double clicks
// and Shift+clicks over lines laid out by a fixed-width font, UTF-8 of one to
// four bytes, points beyond the text; and the lines and character lengths
// against the toolkit's own.
#include "ui/text_selection.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "support/headless_ui.hpp"
#include "ui/frame_fonts.hpp"
#include "ui/selectable_text.hpp"

namespace {

using ui::TextSelection;

// Every character 10 points wide; a line breaks after the last word that
// fits, or inside a word longer than the line.
class FixedWidth final : public ui::TextMeasure {
  public:
    float advance(char32_t) const override { return 10.f; }
    // Returns the byte offset where the line starting at `begin` ends. For "Alpha Bravo Charlie"
    // at 120 points, the blank after Bravo is noted as offset 11 and brings x to 120; the C makes
    // it 130, so 11 is returned. A width under 10 would return `begin` itself, so a line must have
    // room for one character.
    std::size_t wrap_end(std::string_view text, std::size_t begin, std::size_t end,
                         float width) const override {
        // Zero can stand for "no word end yet", because an end is noted only at offsets beyond
        // `begin`.
        std::size_t at = begin, fitted_word_end = 0;
        float x = 0.f;
        while (at < end) {
            const std::size_t next = at + ui::utf8_length_at(text, at);
            // Only the first blank after a word marks its end; further blanks in a run, or one at
            // the line's start, mark nothing.
            if (text[at] == ' ' && at > begin && text[at - 1] != ' ') fitted_word_end = at;
            x += 10.f;
            // Blanks may hang over the width without breaking the line. With no word end to go
            // back to, the word is cut here: "Abcdefghij" at 50 points breaks at offset 5, before
            // the f.
            if (x > width && text[at] != ' ') return fitted_word_end ? fitted_word_end : at;
            at = next;
        }
        return end;
    }
};

constexpr float kLine = 20.f;

// A point a little right of the boundary before character `column` of `line`.
struct Point {
    float x, y;
};
// The extra point puts x nearer to the column's left edge than to its right and over that column's
// character, so both lookups agree on the column: at(3, 1) is (31, 25). Columns count characters,
// not bytes.
Point at(int column, int line) {
    return {static_cast<float>(column) * 10.f + 1.f, static_cast<float>(line) * kLine + 5.f};
}

struct Drag {
    const char* name;
    std::string text;
    float wrap_width;
    Point from, to;
    std::string expected;
};

// Each point is looked up twice, as the nearest gap between characters and as the character
// beneath it, and the selection is given both. The two false arguments mean no Shift and no double
// click.
std::string drag(const std::string& text, float wrap_width, Point from, Point to) {
    const ui::TextLayout layout = ui::lay_out_text(text, wrap_width, kLine, FixedWidth{});
    TextSelection selection;
    selection.press(text, ui::boundary_at(layout, from.x, from.y),
                    ui::character_at(layout, from.x, from.y), false, false);
    selection.drag_to(text, ui::boundary_at(layout, to.x, to.y),
                      ui::character_at(layout, to.x, to.y));
    return std::string(selection.selected(text));
}

const std::string kWrapped = "Alpha Bravo Charlie";  // at 120 points: "Alpha Bravo" / "Charlie"
// "Café 漢字 😀 ok": characters of 1, 2, 3 and 4 bytes.
const std::string kMixed = "Caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 ok";

// In "across the wrap", at(6, 0) is byte 6 and at(3, 1) is byte 12 + 3 = 15, since Charlie begins
// at byte 12; the selected range includes the blank at the wrap. A point below the text counts as
// its end, whatever its x. "The nearer gap" shows the rounding: x = 14 goes to the gap at 10, and
// 34 to the one at 30.
TEST(TextSelection, DragsSelectTheCharactersBetweenPressAndPointer) {
    const std::vector<Drag> cases = {
        {"within a line", kWrapped, 120.f, at(1, 0), at(4, 0), "lph"},
        {"reversed", kWrapped, 120.f, at(4, 0), at(1, 0), "lph"},
        {"across the wrap", kWrapped, 120.f, at(6, 0), at(3, 1), "Bravo Cha"},
        {"backwards across the wrap", kWrapped, 120.f, at(3, 1), at(6, 0), "Bravo Cha"},
        {"from above the text", kWrapped, 120.f, {-20.f, -5.f}, at(5, 0), "Alpha"},
        {"to below the text", kWrapped, 120.f, at(4, 1), {30.f, 300.f}, "lie"},
        {"past a line's end", kWrapped, 120.f, at(6, 0), {500.f, 5.f}, "Bravo"},
        {"left of a line", kWrapped, 120.f, at(3, 1), {-40.f, 25.f}, "Cha"},
        {"no movement", kWrapped, 120.f, at(2, 0), at(2, 0), ""},
        {"the nearer gap", kWrapped, 120.f, {14.f, 5.f}, {34.f, 5.f}, "lp"},
        {"two bytes", kMixed, 500.f, at(3, 0), at(4, 0), "\xC3\xA9"},
        {"three bytes", kMixed, 500.f, at(5, 0), at(7, 0), "\xE6\xBC\xA2\xE5\xAD\x97"},
        {"four bytes", kMixed, 500.f, at(8, 0), at(9, 0), "\xF0\x9F\x98\x80"},
        {"mixed, reversed", kMixed, 500.f, at(11, 0), at(2, 0),
         "f\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 o"},
        // At 60 points: "Caf\xC3\xA9" / "漢字 😀" / "ok".
        {"multi-byte across lines", kMixed, 60.f, at(3, 0), at(1, 1), "\xC3\xA9 \xE6\xBC\xA2"},
        {"to the end across lines", kMixed, 60.f, at(3, 1), {0.f, 1000.f}, "\xF0\x9F\x98\x80 ok"},
        {"a line feed", "one\ntwo", 500.f, at(1, 0), at(2, 1), "ne\ntw"},
        {"a word cut in two", "Abcdefghij", 50.f, at(3, 0), at(2, 1), "defg"},
        {"empty text", "", 100.f, at(0, 0), at(3, 0), ""},
    };
    for (const Drag& c : cases)
        EXPECT_EQ(drag(c.text, c.wrap_width, c.from, c.to), c.expected) << c.name;
}

struct Clicks {
    const char* name;
    std::string text;
    Point first;
    std::vector<Point> drag_to;  // with the button still held after the double click
    std::string expected;
};

TEST(TextSelection, DoubleClickSelectsAWordAndADragAddsWholeWords) {
    const std::vector<Clicks> cases = {
        {"a word", kWrapped, at(8, 0), {}, "Bravo"},
        {"its first letter", kWrapped, at(6, 0), {}, "Bravo"},
        {"on the next line", kWrapped, at(6, 1), {}, "Charlie"},
        {"a blank", "Alpha  Bravo", at(5, 0), {}, "  "},
        {"punctuation apart", "Hi, there", at(2, 0), {}, ","},
        {"before punctuation", "Hi, there", at(1, 0), {}, "Hi"},
        {"digits and underscores", "id user_42 ok", at(5, 0), {}, "user_42"},
        {"two-byte letters", kMixed, at(1, 0), {}, "Caf\xC3\xA9"},
        {"three-byte letters", kMixed, at(6, 0), {}, "\xE6\xBC\xA2\xE5\xAD\x97"},
        {"an emoji", kMixed, at(8, 0), {}, "\xF0\x9F\x98\x80"},
        {"below the text: the last word", kWrapped, {5.f, 400.f}, {}, "Charlie"},
        {"drag forward by words", kWrapped, at(7, 0), {at(2, 1)}, "Bravo Charlie"},
        {"drag back by words", kWrapped, at(7, 0), {at(2, 0)}, "Alpha Bravo"},
        {"drag out and back", kWrapped, at(7, 0), {at(2, 1), at(9, 0)}, "Bravo"},
    };
    for (const Clicks& c : cases) {
        // Twelve characters fit 120 points exactly, so kMixed stays on one line here.
        const auto layout = ui::lay_out_text(c.text, 120.f, kLine, FixedWidth{});
        TextSelection selection;
        const auto press = [&](Point p, bool double_click) {
            selection.press(c.text, ui::boundary_at(layout, p.x, p.y),
                            ui::character_at(layout, p.x, p.y), false, double_click);
        };
        press(c.first, false);
        press(c.first, true);
        // The points are applied in turn to one selection. After reaching Charlie, going back to
        // Bravo must drop Charlie again, so the word first clicked has to be remembered apart from
        // the current range.
        for (Point p : c.drag_to)
            selection.drag_to(c.text, ui::boundary_at(layout, p.x, p.y),
                              ui::character_at(layout, p.x, p.y));
        EXPECT_EQ(selection.selected(c.text), c.expected) << c.name;
    }
}

TEST(TextSelection, ShiftPressExtendsFromTheFirstPress) {
    const std::string text = kWrapped;
    const auto layout = ui::lay_out_text(text, 120.f, kLine, FixedWidth{});
    TextSelection selection;
    const auto press = [&](Point p, bool shift) {
        selection.press(text, ui::boundary_at(layout, p.x, p.y), ui::character_at(layout, p.x, p.y),
                        shift, false);
    };
    // A plain press only sets the anchor, here at byte 1, and selects nothing.
    press(at(1, 0), false);
    EXPECT_EQ(selection.selected(text), "");
    press(at(3, 1), true);
    EXPECT_EQ(selection.selected(text), "lpha Bravo Cha");
    press(at(9, 0), true);  // the anchor stays where the plain press was
    EXPECT_EQ(selection.selected(text), "lpha Bra");
    // Now the pointer is before the anchor, so the range is turned round: bytes 0 to 1.
    press(at(0, 0), true);
    EXPECT_EQ(selection.selected(text), "A");
    press(at(4, 0), false);  // a plain press starts again
    press(at(6, 0), true);
    EXPECT_EQ(selection.selected(text), "a ");
    // After a double click, Shift extends by characters from the word's start.
    press(at(7, 0), false);
    // Boundary 6 and character 7 both belong to Bravo, which starts at byte 6. The anchor moves
    // from the plain press's 7 to the word's start, without which the next result would lack its
    // B.
    selection.press(text, 6, 7, false, true);
    press(at(2, 1), true);
    EXPECT_EQ(selection.selected(text), "Bravo Ch");
}

// Lines break where the toolkit breaks them: with the program's own font at
// the sizes the pages use, the laid-out size equals the toolkit's text size.
TEST(TextLayout, MatchesTheToolkitsWrappedTextSize) {
    testing_support::HeadlessUi headless;
    const std::vector<std::string> texts = {
        "Account created successfully.",
        "The password must be at least 4 characters long, and it must match the confirmation.",
        "Caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80 and more words that wrap",
        "one\ntwo lines\n\nand an empty one",
        "Averyveryverylongwordthatcannotfitonanylineatallsoitiscut here",
        "   blanks   between   words   ",
        "bad \xFF bytes \xC3 and \xE6\xBC cut",
        "",
    };
    for (float size : {ui::BODY_TEXT_SIZE, 14.f, 20.f}) {
        ImFont* font = ui::font(size);
        for (float wrap : {60.f, 137.f, 320.f, 560.f}) {
            for (const std::string& text : texts) {
                const auto layout = ui::lay_out_text(text, wrap, size, ui::FontMeasure(font, size));
                // FLT_MAX lifts the toolkit's own width limit, leaving the wrap width and line
                // feeds to end lines. The layout gets the font size as its line height, so the
                // heights can be compared too.
                const ImVec2 expected = font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(),
                                                            text.data() + text.size());
                EXPECT_NEAR(layout.width(), expected.x, 0.01f) << text << " at " << wrap;
                EXPECT_NEAR(layout.height(), expected.y, 0.01f) << text << " at " << wrap;
            }
        }
    }
}

// The expected lengths come from the toolkit at run time. Several texts are malformed on purpose:
// lone or cut bytes, an overlong form (C0 AF), a surrogate (ED A0 80) and a value above U+10FFFF
// (F4 90 80 80).
TEST(TextLayout, CharacterLengthsAreTheToolkits) {
    const std::vector<std::string> texts = {
        "a",
        "\xC3\xA9",
        "\xE6\xBC\xA2",
        "\xF0\x9F\x98\x80",
        "\xFF",
        "\x80",
        "\xC3",
        "\xC3"
        "A",
        "\xE6\xBC",
        "\xF0\x9F\x98",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80",
    };
    for (const std::string& text : texts) {
        unsigned int c = 0;
        const int expected = ImTextCharFromUtf8(&c, text.data(), text.data() + text.size());
        EXPECT_EQ(ui::utf8_length_at(text, 0), static_cast<std::size_t>(expected))
            << testing::PrintToString(text);
    }
}

}  // namespace
