// Shaped layout against the Unicode algorithms and the installed fonts: the
// visual order of mixed and right-to-left lines (rule L2 applied by hand in
// the tables; checked against FriBidi's own command-line tool), the clusters
// HarfBuzz forms with the fonts fontconfig picks (as `hb-shape` reports
// them), the pointer over right-to-left text, line breaking between words,
// and the cache that lays a text out once.
#include "ui/text/shaped_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/text/shaped_text.hpp"
#include "ui/text_selection.hpp"

namespace {

constexpr ui::ShapingSize kBody{12.5f, 1.f};

// The characters of a text without marks, last first: the visual order of a
// right-to-left run (rule L2 reverses it).
std::string reversed(const std::string& text) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size(); i += ui::utf8_length_at(text, i))
        chars.push_back(text.substr(i, ui::utf8_length_at(text, i)));
    std::string out;
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
    return out;
}

// A line's clusters left to right, each as its bytes.
std::string visual(const std::string& text, const ui::LaidOutLine& line) {
    std::string out;
    for (const ui::VisualCluster& c : line.clusters) out += text.substr(c.begin, c.end - c.begin);
    return out;
}

// Every cluster of the layout as its bytes, in the text's order.
std::vector<std::string> clusters(const std::string& text, const ui::TextLayout& layout) {
    std::vector<ui::VisualCluster> all;
    for (const ui::LaidOutLine& line : layout.lines)
        all.insert(all.end(), line.clusters.begin(), line.clusters.end());
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.begin < b.begin; });
    std::vector<std::string> out;
    for (const ui::VisualCluster& c : all) out.push_back(text.substr(c.begin, c.end - c.begin));
    return out;
}

class ShapedLayout : public testing::Test {
  protected:
    ui::TextLayout lay_out(const std::string& text, float width = 1000.f) {
        return ui::lay_out_shaped_text(text, kBody, width, faces_);
    }
    ui::FontFaces faces_;
};

struct Order {
    const char* name;
    std::string text;
    std::string visual;  // the clusters left to right
};

TEST_F(ShapedLayout, LinesAreInTheBidirectionalAlgorithmsOrder) {
    const std::string salam = "سلام";  // U+0633 U+0644 U+0627 U+0645
    // On screen, right to left: seen, the lam-alef ligature (one cluster,
    // its bytes in their own order), meem.
    const std::string salam_visual = "م" + std::string("لا") + "س";
    const std::string marhaban = "مرحبا بكم";  // two Arabic words
    const std::string shalom = "שלום", olam = "עולם";
    const std::vector<Order> cases = {
        {"left to right", "Account created", "Account created"},
        // A right-to-left paragraph (its first strong letter is Hebrew):
        // the whole line reversed.
        {"Hebrew", shalom + " " + olam, reversed(shalom + " " + olam)},
        {"Arabic", marhaban, reversed(marhaban)},
        // "Welcome, " is L at level 0; سلام is AL at 1; "123" after AL is
        // AN (W2) at 2; the blank between AL and AN resolves to R (N1): 1.
        {"mixed line", "Welcome, " + salam + " 123", "Welcome, 123 " + salam_visual},
        // Right-to-left paragraph; the digits at level 2 keep their order.
        {"digits in Hebrew", shalom + " 42 " + olam, reversed(olam) + " 42 " + reversed(shalom)},
        // The first strong character decides: R, so the Latin word (level 2)
        // ends up leftmost and the leading digits rightmost.
        {"digits first, then Hebrew", "123 " + shalom + " abc", "abc " + reversed(shalom) + " 123"},
        {"Hebrew inside Latin", "a " + shalom + " b", "a " + reversed(shalom) + " b"},
        // Arabic-Indic digits are AN: level 2 in a left-to-right line that has
        // no odd level at all; they keep their order (as the fribidi tool
        // gives it).
        {"Arabic digits in a Latin line", "abc Ù¡Ù¢Ù£ def",
         "abc Ù¡Ù¢Ù£ def"},
    };
    for (const Order& c : cases) {
        const ui::TextLayout layout = lay_out(c.text);
        ASSERT_EQ(layout.lines.size(), 1u) << c.name;
        EXPECT_EQ(visual(c.text, layout.lines[0]), c.visual) << c.name;
    }
}

struct Clusters {
    const char* name;
    std::string text;
    std::vector<std::string> clusters;  // in the text's order
};

TEST_F(ShapedLayout, ClustersAreTheShapersAndNeverSplit) {
    const std::vector<Clusters> cases = {
        // hb-shape with Noto Sans Devanagari: na | ma | sa+virama (a half
        // form) | ta with the vowel sign e.
        {"Devanagari conjunct", "नमस्ते", {"न", "म", "स्", "ते"}},
        // Thai: tho thahan with sara ii and mai ek above it, one cluster.
        {"Thai marks", "ที่", {"ที่"}},
        // Arabic lam + alef: one ligature glyph.
        {"lam-alef", "لا", {"لا"}},
        // e + combining acute: one character on screen (Noto Sans composes it).
        {"combining acute", "e\xCC\x81", {"e\xCC\x81"}},
        // Man, ZWJ, woman, ZWJ, girl: one grapheme cluster (rule GB11).
        {"emoji ZWJ sequence",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
         {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"}},
    };
    for (const Clusters& c : cases)
        EXPECT_EQ(clusters(c.text, lay_out(c.text)), c.clusters) << c.name;
}

TEST_F(ShapedLayout, EveryByteBelongsToOneClusterAndGlyphsToTheirClusters) {
    const std::string text = "Welcome, سلام 123 — नमस्ते, ที่นี่ \xF0\x9F\x98\x80 שלום";
    const ui::TextLayout layout = lay_out(text);
    std::vector<int> covered(text.size(), 0);
    for (const ui::LaidOutLine& line : layout.lines) {
        float x = 0.f;
        for (const ui::VisualCluster& c : line.clusters) {
            EXPECT_LE(c.begin, c.end);
            EXPECT_NEAR(c.x0, x, 0.001f) << "clusters touch, left to right";
            x = c.x1;
            for (std::size_t b = c.begin; b < c.end; ++b) ++covered[b];
        }
        for (const ui::PlacedGlyph& g : line.glyphs) ASSERT_LT(g.cluster, line.clusters.size());
    }
    for (std::size_t b = 0; b < text.size(); ++b) EXPECT_EQ(covered[b], 1) << "byte " << b;
}

struct Pointer {
    const char* name;
    float from, to;  // x, from the line's left; negative: left of the text, huge: right of it
    std::string expected;
};

TEST_F(ShapedLayout, ThePointerSelectsRightToLeftTextByWhatItCovers) {
    const std::string text = "שלום עולם";  // right to left: שלום is on the right
    const ui::TextLayout layout = lay_out(text);
    ASSERT_EQ(layout.lines.size(), 1u);
    const ui::LaidOutLine& line = layout.lines[0];
    const auto blank =
        std::find_if(line.clusters.begin(), line.clusters.end(),
                     [&](const ui::VisualCluster& c) { return text[c.begin] == ' '; });
    ASSERT_NE(blank, line.clusters.end());
    const float blank_left = blank->x0 + 0.2f * (blank->x1 - blank->x0);
    const float blank_right = blank->x0 + 0.8f * (blank->x1 - blank->x0);
    const std::vector<Pointer> cases = {
        // From the right end (the text's start) to the blank's right half
        // (its start): the first word.
        {"right end to the blank", 5000.f, blank_right, "שלום"},
        // The blank's left half is its end; the left end is the text's end.
        {"left end to the blank", -5.f, blank_left, "עולם"},
        {"across the blank", blank_left, 5000.f, "שלום "},
        {"the whole line, dragged left", 5000.f, -5.f, text},
    };
    for (const Pointer& c : cases) {
        ui::TextSelection selection;
        selection.press(text, ui::boundary_at(layout, c.from, 5.f),
                        ui::character_at(layout, c.from, 5.f), false, false);
        selection.drag_to(text, ui::boundary_at(layout, c.to, 5.f),
                          ui::character_at(layout, c.to, 5.f));
        EXPECT_EQ(selection.selected(text), c.expected) << c.name;
    }
}

TEST_F(ShapedLayout, LongTextBreaksBetweenWordsWithinTheWidth) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += (i ? " " : "") + std::string("مرحبا بكم في المجتمع");
    constexpr float kWidth = 180.f;
    const ui::TextLayout layout = lay_out(text, kWidth);
    ASSERT_GT(layout.lines.size(), 3u);
    std::string joined;
    for (const ui::LaidOutLine& line : layout.lines) {
        EXPECT_LE(line.width(), kWidth + 0.01f);
        EXPECT_NE(text[line.begin()], ' ') << "a line starts with a word";
        EXPECT_TRUE(line.end() == text.size() || text[line.end()] == ' ') << "and ends with one";
        // Right to left: the line's first word is at its right end.
        const auto first = std::find_if(line.clusters.begin(), line.clusters.end(),
                                        [&](const auto& c) { return c.begin == line.begin(); });
        ASSERT_NE(first, line.clusters.end());
        EXPECT_NEAR(first->x1, line.width(), 0.001f);
        if (!joined.empty()) joined += ' ';
        joined += text.substr(line.begin(), line.end() - line.begin());
        EXPECT_NEAR(line.bottom - line.top, kBody.points, 0.001f);
    }
    EXPECT_EQ(joined, text);
}

TEST_F(ShapedLayout, LineFeedsEndParagraphsAndEachFindsItsOwnDirection) {
    const std::string text = "שלום\nabc\n\nسلام";
    const ui::TextLayout layout = lay_out(text);
    ASSERT_EQ(layout.lines.size(), 4u);
    EXPECT_EQ(visual(text, layout.lines[0]), reversed("שלום"));
    EXPECT_EQ(visual(text, layout.lines[1]), "abc");
    EXPECT_TRUE(layout.lines[2].clusters.empty());
    EXPECT_EQ(visual(text, layout.lines[3]),
              "م" + std::string("لا") + "س");  // lam-alef: one cluster
    EXPECT_EQ(layout.lines[3].begin(), text.find("سلام"));
}

TEST(ShapedTextCache, ATextIsLaidOutOncePerSizeAndWidth) {
    ui::ShapedText shaped;
    const std::string text = "مرحبا بكم في المجتمع";
    const ui::TextLayout& first = shaped.layout(text, kBody, 300.f);
    EXPECT_EQ(&shaped.layout(text, kBody, 300.f), &first);
    EXPECT_EQ(shaped.layouts_made(), 1u);
    shaped.layout(text, kBody, 100.f);
    shaped.layout(text, {14.f, 1.f}, 300.f);
    shaped.layout(text, {12.5f, 2.f}, 300.f);
    EXPECT_EQ(shaped.layouts_made(), 4u);
    // Many other texts push the oldest out; the one in use stays.
    for (std::size_t i = 0; i < 2 * ui::ShapedText::KEPT_LAYOUTS; ++i) {
        shaped.layout(text, kBody, 300.f);
        shaped.layout(text + std::to_string(i), kBody, 300.f);
    }
    const std::uint64_t made = shaped.layouts_made();
    shaped.layout(text, kBody, 300.f);
    EXPECT_EQ(shaped.layouts_made(), made);
}

}  // namespace

namespace {

// On a scaled desktop glyphs are shaped and rasterised at the display's
// pixels while the layout stays in points: the same line is as wide in
// points at scale 2 as at 1 (to hinting-free rounding), and its glyphs
// are twice as many pixels high.
TEST(ShapedTextScale, LinesKeepTheirSizeInPointsAndGlyphsGetThePixels) {
    ui::ShapedText shaped;
    const std::string text = "مرحبا بكم في المجتمع नमस्ते";
    const ui::TextLayout& one = shaped.layout(text, {12.5f, 1.f}, 1000.f);
    const ui::TextLayout& two = shaped.layout(text, {12.5f, 2.f}, 1000.f);
    ASSERT_EQ(one.lines.size(), 1u);
    ASSERT_EQ(two.lines.size(), 1u);
    EXPECT_NEAR(two.width(), one.width(), 0.03f * one.width());
    EXPECT_EQ(two.height(), one.height());
    float tallest_one = 0.f, tallest_two = 0.f;
    for (const ui::PlacedGlyph& g : one.lines[0].glyphs)
        tallest_one = std::max(tallest_one, shaped.glyphs().glyph(g).height);
    for (const ui::PlacedGlyph& g : two.lines[0].glyphs)
        tallest_two = std::max(tallest_two, shaped.glyphs().glyph(g).height);
    EXPECT_NEAR(tallest_two, 2.f * tallest_one, 2.f);
}

}  // namespace
