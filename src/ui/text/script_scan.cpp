#include "ui/text/script_scan.hpp"

#include <cstdint>
#include <iterator>

#include "ui/fonts/missing_glyphs.hpp"

namespace ui {
namespace {

struct Range {
    char32_t first, last;
};

// Sorted by their first character.
constexpr Range kShaped[] = {
    {0x0300, 0x036F},    // combining diacritical marks
    {0x0483, 0x0489},    // Cyrillic combining marks
    {0x0590, 0x08FF},    // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic
    {0x0900, 0x0DFF},    // Devanagari … Sinhala
    {0x0E00, 0x0FFF},    // Thai, Lao, Tibetan
    {0x1000, 0x109F},    // Myanmar
    {0x1100, 0x11FF},    // Hangul jamo
    {0x1700, 0x18AF},    // Philippine scripts, Khmer, Mongolian
    {0x1900, 0x1CFF},    // Limbu … Sundanese, Vedic extensions
    {0x1DC0, 0x1DFF},    // combining marks supplement
    {0x200C, 0x200F},    // joiners, direction marks
    {0x202A, 0x202E},    // embeddings and overrides
    {0x2066, 0x2069},    // isolates
    {0x20D0, 0x20FF},    // combining marks for symbols
    {0xA800, 0xABFF},    // Syloti Nagri … Meetei Mayek
    {0xFB1D, 0xFDFF},    // Hebrew and Arabic presentation forms
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFE20, 0xFE2F},    // combining half marks
    {0xFE70, 0xFEFF},    // Arabic presentation forms B
    {0x10800, 0x10FFF},  // historic right-to-left scripts
    {0x11000, 0x11FFF},  // Brahmi and other historic Indic scripts
    {0x1E800, 0x1EFFF},  // Mende Kikakui, Adlam, Arabic mathematical letters
    {0x1F000, 0x1FAFF},  // emoji
    {0xE0000, 0xE01EF},  // tags, variation selectors supplement
};

bool shaped(char32_t c) {
    for (const Range& r : kShaped) {
        if (c < r.first) return false;
        if (c <= r.last) return true;
    }
    return false;
}

}  // namespace

bool needs_shaping(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Nothing below U+0300 needs shaping: ASCII and Latin skip fast
        // (a stray continuation byte is one faulty character).
        if (byte < 0xC0) {
            ++i;
            continue;
        }
        if (byte < 0xCC) {
            const bool tail =
                i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80;
            i += tail ? 2 : 1;
            continue;
        }
        const DecodedChar c = decode_utf8_char(utf8, i);
        if (shaped(c.code_point)) return true;
        i += static_cast<std::size_t>(c.length);
    }
    return false;
}

}  // namespace ui
