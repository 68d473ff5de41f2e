/*
 * Turns UTF-8 text into wrapped lines of one-character clusters, maps points on those lines back
 * to byte offsets, and keeps a selection as an anchor and a caret. Layout, words and boundaries
 * all step through decode(), so they agree on where a character starts, even in faulty UTF-8.
 * Offsets from boundary_at() and character_at() go into press() and then drag_to(). The selection
 * holds offsets alone, so its calls need the same text that was laid out.
 */
#include "ui/text_selection.hpp"

#include <algorithm>
#include <cstdint>

namespace ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

unsigned char byte_at(std::string_view text, std::size_t offset) {
    return offset < text.size() ? static_cast<unsigned char>(text[offset]) : 0;
}

// The length a lead byte announces: 0 for a byte that cannot start a character.
std::size_t announced_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 0;
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes as the toolkit does, so that lines break where it breaks them: a
// faulty sequence consumes the bytes it announced as far as they are there
// (one for a byte that starts nothing) and stands for U+FFFD.
Decoded decode(std::string_view text, std::size_t offset) {
    const unsigned char lead = byte_at(text, offset);
    const std::size_t length = announced_length(lead);
    if (length == 1) return {lead, 1};
    const std::size_t wanted = std::max<std::size_t>(length, 1);
    bool faulty = length == 0;
    char32_t code_point = 0;
    if (!faulty) {
        // Keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
        // gives 0x2, then 0x82, then 0x20AC.
        code_point = lead & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned char tail = byte_at(text, offset + i);
            if ((tail & 0xC0) != 0x80) faulty = true;
            code_point = (code_point << 6) | (tail & 0x3F);
        }
        // Indexed by length: a value below its entry was encoded in more bytes than it needs, as
        // C0 80 is for 0. The shift test catches surrogates, since 0xD800 to 0xDFFF shifted right
        // by 11 give 0x1B.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code_point < kSmallest[length] || (code_point >> 11) == 0x1B || code_point > 0x10FFFF)
            faulty = true;
    }
    if (!faulty) return {code_point, length};
    // Counts the non-zero bytes among the next four, so E2 82 at the end of the text consumes 2 of
    // the 3 bytes announced. The length is at least 1, which keeps the loops that step by it
    // moving.
    std::size_t present = 0;
    for (std::size_t i = 0; i < 4; ++i) present += byte_at(text, offset + i) != 0 ? 1 : 0;
    return {kReplacement, std::max<std::size_t>(std::min(wanted, present), 1)};
}

bool is_blank(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

enum class Kind { Word, Blank, Punctuation };

// Blanks are tested first because U+3000 would otherwise count as a word character, as other
// characters from 0x80 up do, U+FFFD for faulty bytes included.
Kind kind_of(char32_t c) {
    if (is_blank(c) || c == '\n' || c == '\r') return Kind::Blank;
    if (c >= 0x80) return Kind::Word;
    const bool letter_or_digit =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return letter_or_digit ? Kind::Word : Kind::Punctuation;
}

std::size_t next_boundary(std::string_view text, std::size_t offset) {
    return std::min(text.size(), offset + decode(text, offset).length);
}

// The start of the character that ends at `offset` (walking from the line's
// or text's start keeps faulty bytes grouped as the decoder groups them).
std::size_t previous_boundary(std::string_view text, std::size_t offset) {
    std::size_t at = 0, previous = 0;
    while (at < offset) {
        previous = at;
        at = next_boundary(text, at);
    }
    return previous;
}

// Relies on the lines running top to bottom. A point exactly on a line's bottom belongs to the
// next line; one above the first line would get the first, so callers rule that out beforehand.
const LaidOutLine* line_at(const TextLayout& layout, float y) {
    for (const LaidOutLine& line : layout.lines)
        if (y < line.bottom) return &line;
    return nullptr;
}

}  // namespace

std::size_t utf8_length_at(std::string_view text, std::size_t offset) {
    return offset < text.size() ? std::min(decode(text, offset).length, text.size() - offset) : 0;
}

char32_t utf8_code_point_at(std::string_view text, std::size_t offset) {
    return offset < text.size() ? decode(text, offset).code_point : 0;
}

TextLayout lay_out_text(std::string_view text, float wrap_width, float line_height,
                        const TextMeasure& measure) {
    TextLayout layout;
    layout.text_size = text.size();
    std::size_t at = 0;
    float top = 0.f;
    // The test comes last so that empty text still gets one line. A final line feed adds none: for
    // "ab\n" the offset reaches 3, the size, and the loop ends.
    do {
        LaidOutLine line;
        line.top = top;
        line.bottom = top + line_height;
        const std::size_t feed = std::min(text.find('\n', at), text.size());
        std::size_t end = measure.wrap_end(text, at, feed, wrap_width);
        end = std::clamp(end, at, feed);
        // Without this, a width too narrow for one character would leave `at` in place and add
        // lines forever.
        if (end == at && at < feed) end = next_boundary(text, at);  // one character at least
        float x = 0.f;
        line.first = at;
        line.clusters.reserve(end - at);
        while (at < end) {
            const Decoded c = decode(text, at);
            const std::size_t next = std::min(text.size(), at + c.length);
            const float x0 = x;
            if (c.code_point != '\r') x += measure.advance(c.code_point);
            line.clusters.push_back({at, next, x0, x, false});
            at = next;
        }
        line.last = at;
        layout.lines.push_back(std::move(line));
        top += line_height;
        if (at >= text.size()) break;
        if (at == feed) {
            ++at;  // the line feed ends this line; the next starts after it
            continue;
        }
        // A wrapped line: the blanks after it and one line feed are skipped.
        while (at < text.size() && is_blank(static_cast<unsigned char>(text[at]))) ++at;
        // Just one: in "ab \ncd" wrapped after "ab", the blank and the feed are passed and "cd"
        // starts at 4, while a second feed would make an empty line.
        if (at < text.size() && text[at] == '\n') ++at;
    } while (at < text.size());
    return layout;
}

std::size_t boundary_at(const TextLayout& layout, float x, float y) {
    if (layout.lines.empty() || y < layout.lines.front().top) return 0;
    const LaidOutLine* line = line_at(layout, y);
    if (line == nullptr) return layout.text_size;
    if (line->clusters.empty()) return line->begin();
    for (const VisualCluster& c : line->clusters) {
        if (x >= c.x1) continue;
        const bool left_half = x < (c.x0 + c.x1) / 2.f;
        // For a cluster from x 10 to 20, a point at 12 gives `begin` if it is drawn left to right
        // and `end` if right to left.
        return left_half != c.rtl ? c.begin : c.end;
    }
    const VisualCluster& last = line->clusters.back();
    return last.rtl ? last.begin : last.end;
}

std::size_t character_at(const TextLayout& layout, float x, float y) {
    if (layout.lines.empty() || y < layout.lines.front().top) return 0;
    const LaidOutLine* line = line_at(layout, y);
    if (line == nullptr) return layout.text_size;
    for (const VisualCluster& c : line->clusters)
        if (x < c.x1) return c.begin;
    return line->end();
}

ByteRange word_at(std::string_view text, std::size_t offset) {
    if (text.empty()) return {};
    offset = std::min(offset, text.size());
    // No character starts at the end, so the last one decides: in "ab, cd" offset 6 steps back to
    // 5 and the word is [4, 6).
    if (offset == text.size()) offset = previous_boundary(text, offset);
    const Kind kind = kind_of(decode(text, offset).code_point);
    std::size_t end = offset;
    while (end < text.size() && kind_of(decode(text, end).code_point) == kind)
        end = next_boundary(text, end);
    // Backwards from the start, one character at a time.
    std::size_t begin = offset;
    while (begin > 0) {
        const std::size_t before = previous_boundary(text, begin);
        if (kind_of(decode(text, before).code_point) != kind) break;
        begin = before;
    }
    return {begin, end};
}

void TextSelection::press(std::string_view text, std::size_t offset, std::size_t character,
                          bool shift, bool double_click) {
    if (double_click) {
        by_words_ = true;
        anchor_word_ = word_at(text, character);
        anchor_ = anchor_word_.begin;
        caret_ = anchor_word_.end;
        return;
    }
    by_words_ = false;
    caret_ = offset;
    if (!shift) anchor_ = offset;
}

void TextSelection::drag_to(std::string_view text, std::size_t offset, std::size_t character) {
    if (!by_words_) {
        caret_ = offset;
        return;
    }
    // By words: the anchor's word stays selected and the selection reaches
    // to the far side of the word under the pointer.
    const ByteRange word = word_at(text, character);
    if (word.begin < anchor_word_.begin) {
        // With "two" at [4, 7) in "one two six", dragging onto "one" gives anchor 7 and caret 0;
        // dragging on to "six" puts the anchor back at 4 and the caret at 11.
        anchor_ = anchor_word_.end;
        caret_ = word.begin;
    } else {
        anchor_ = anchor_word_.begin;
        caret_ = std::max(anchor_word_.end, word.end);
    }
}

ByteRange TextSelection::range() const {
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

std::string_view TextSelection::selected(std::string_view text) const {
    const ByteRange r = range();
    // substr throws when the start lies beyond the text, which can happen if the text has become
    // shorter since the press.
    if (r.begin >= text.size()) return {};
    return text.substr(r.begin, std::min(r.end, text.size()) - r.begin);
}

}  // namespace ui
