#include "ui/text/shaped_layout.hpp"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "ui/fonts/missing_glyphs.hpp"
#include "ui/text/shaping_functions.hpp"

namespace ui {
namespace {

struct Characters {
    std::vector<char32_t> code_points;
    std::vector<std::size_t> offsets;  // each character's first byte; one more: the text's end
};

// The characters as the toolkit decodes them (a faulty sequence stands for U+FFFD).
Characters decode(std::string_view text) {
    Characters chars;
    std::size_t at = 0;
    while (at < text.size()) {
        const DecodedChar c = decode_utf8_char(text, at);
        chars.code_points.push_back(c.code_point);
        chars.offsets.push_back(at);
        at = std::min(text.size(), at + static_cast<std::size_t>(c.length));
    }
    chars.offsets.push_back(text.size());
    return chars;
}

bool is_blank(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

// Ideographs and kana: a line may break between any two of them.
bool breaks_anywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// A run of characters shaped together: one level, one face, one script.
struct Item {
    std::size_t first, last;  // characters
    std::uint32_t face;
    FriBidiLevel level;
    hb_script_t script;
};

struct ShapedGlyph {
    std::uint32_t index;
    std::size_t cluster;                // byte offset of the cluster's first character
    float advance, x_offset, y_offset;  // pixels
};

struct ShapedItem {
    std::vector<ShapedGlyph> glyphs;  // visual order within the item
};

// A cluster in logical order, for breaking lines.
struct LogicalCluster {
    std::size_t begin, end;  // bytes
    std::size_t first_char;  // its first character
    float advance;           // pixels
    bool blank, breaks_anywhere;
};

hb_script_t script_of(char32_t c) {
    return shaping().hb_unicode_script(shaping().hb_unicode_funcs_get_default(), c);
}

bool real_script(hb_script_t s) {
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

class ParagraphLayout {
  public:
    ParagraphLayout(std::string_view text, const Characters& chars, std::size_t first,
                    std::size_t last, const std::vector<std::uint32_t>& faces, ShapingSize size,
                    FontFaces& font_faces)
        : text_(text),
          chars_(chars),
          first_(first),
          last_(last),
          faces_(faces),
          size_(size),
          font_faces_(font_faces) {}

    void lay_out(float wrap_width, TextLayout& layout);

  private:
    void find_levels();
    void find_items();
    void shape_items();
    void collect_clusters();
    std::vector<std::pair<std::size_t, std::size_t>> break_lines(float wrap_pixels) const;
    LaidOutLine make_line(std::size_t first_cluster, std::size_t last_cluster) const;

    std::string_view text_;
    const Characters& chars_;
    std::size_t first_, last_;
    const std::vector<std::uint32_t>& faces_;
    ShapingSize size_;
    FontFaces& font_faces_;
    float pixel_size_ = 0.f;
    int oversample_ = 1;

    std::vector<FriBidiCharType> types_;
    std::vector<FriBidiLevel> levels_;
    FriBidiLevel base_level_ = 0;
    std::vector<Item> items_;
    std::vector<ShapedItem> shaped_;
    std::vector<std::size_t> item_of_char_;  // paragraph-relative
    std::vector<LogicalCluster> clusters_;
    std::map<std::size_t, std::size_t> cluster_end_;  // by a cluster's first byte
};

void ParagraphLayout::find_levels() {
    const std::size_t n = last_ - first_;
    std::vector<FriBidiChar> str(chars_.code_points.begin() + static_cast<long>(first_),
                                 chars_.code_points.begin() + static_cast<long>(last_));
    types_.assign(n, FRIBIDI_TYPE_LTR);
    levels_.assign(n, 0);
    std::vector<FriBidiBracketType> brackets(n);
    shaping().fribidi_get_bidi_types(str.data(), static_cast<FriBidiStrIndex>(n), types_.data());
    shaping().fribidi_get_bracket_types(str.data(), static_cast<FriBidiStrIndex>(n), types_.data(),
                                        brackets.data());
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (shaping().fribidi_get_par_embedding_levels_ex(types_.data(), brackets.data(),
                                                      static_cast<FriBidiStrIndex>(n), &base,
                                                      levels_.data()) == 0) {
        std::fill(levels_.begin(), levels_.end(), 0);
        base = FRIBIDI_PAR_LTR;
    }
    base_level_ = FRIBIDI_DIR_TO_LEVEL(base);
}

void ParagraphLayout::find_items() {
    const std::size_t n = last_ - first_;
    // Common and inherited characters take the script around them.
    std::vector<hb_script_t> scripts(n, HB_SCRIPT_COMMON);
    hb_script_t current = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < n; ++i) {
        const hb_script_t s = script_of(chars_.code_points[first_ + i]);
        if (real_script(s)) current = s;
        scripts[i] = current;
    }
    current = HB_SCRIPT_COMMON;
    for (std::size_t i = n; i-- > 0;) {
        if (real_script(scripts[i]))
            current = scripts[i];
        else
            scripts[i] = current;
    }
    item_of_char_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t face = faces_[first_ + i];
        if (face == NO_FACE) face = FontFaces::NOTO_SANS;
        if (items_.empty() || items_.back().face != face || items_.back().level != levels_[i] ||
            items_.back().script != scripts[i])
            items_.push_back({first_ + i, first_ + i, face, levels_[i], scripts[i]});
        items_.back().last = first_ + i + 1;
        item_of_char_[i] = items_.size() - 1;
    }
}

void ParagraphLayout::shape_items() {
    hb_buffer_t* buffer = shaping().hb_buffer_create();
    for (const Item& item : items_) {
        shaping().hb_buffer_clear_contents(buffer);
        for (std::size_t i = item.first; i < item.last; ++i) {
            char32_t c = chars_.code_points[i];
            // What no installed font draws keeps the toolkit's fallback glyph.
            if (faces_[i] == NO_FACE) c = 0xFFFD;
            // A tab is a blank here as in the line breaking; other control
            // characters take no room.
            if (c == '\t')
                c = ' ';
            else if (c < 0x20 || c == 0x7F)
                c = 0x200B;
            shaping().hb_buffer_add(buffer, c, static_cast<unsigned>(chars_.offsets[i]));
        }
        shaping().hb_buffer_set_direction(buffer,
                                          item.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        shaping().hb_buffer_set_script(buffer, item.script);
        shaping().hb_buffer_set_language(buffer, shaping().hb_language_get_default());
        shaping().hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
        shaping().hb_shape(font_faces_.face(item.face).shaping_font(pixel_size_), buffer, nullptr,
                           0);
        unsigned count = 0;
        const hb_glyph_info_t* info = shaping().hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = shaping().hb_buffer_get_glyph_positions(buffer, &count);
        ShapedItem shaped;
        shaped.glyphs.reserve(count);
        for (unsigned g = 0; g < count; ++g)
            shaped.glyphs.push_back({info[g].codepoint, info[g].cluster,
                                     static_cast<float>(pos[g].x_advance) / 64.f,
                                     static_cast<float>(pos[g].x_offset) / 64.f,
                                     static_cast<float>(pos[g].y_offset) / 64.f});
        shaped_.push_back(std::move(shaped));
    }
    shaping().hb_buffer_destroy(buffer);
}

void ParagraphLayout::collect_clusters() {
    // Each item's cluster starts, in logical order, with their advances.
    for (std::size_t k = 0; k < items_.size(); ++k) {
        std::map<std::size_t, float> advance;
        for (const ShapedGlyph& g : shaped_[k].glyphs) advance[g.cluster] += g.advance;
        const std::size_t item_end = chars_.offsets[items_[k].last];
        std::size_t ch = items_[k].first;
        for (auto it = advance.begin(); it != advance.end(); ++it) {
            const auto next = std::next(it);
            const std::size_t end = next == advance.end() ? item_end : next->first;
            while (chars_.offsets[ch] < it->first) ++ch;
            const char32_t c = chars_.code_points[ch];
            clusters_.push_back({it->first, end, ch, it->second, is_blank(c), breaks_anywhere(c)});
            cluster_end_[it->first] = end;
        }
    }
}

// Lines as [first, last) ranges of clusters.
std::vector<std::pair<std::size_t, std::size_t>> ParagraphLayout::break_lines(
    float wrap_pixels) const {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    const std::size_t n = clusters_.size();
    std::size_t start = 0;
    while (start < n) {
        std::size_t placed = start, j = start;
        float width = 0.f, pending = 0.f;
        bool full = false;
        while (j < n) {
            if (clusters_[j].blank) {
                pending += clusters_[j++].advance;
                continue;
            }
            std::size_t m = j + 1;
            while (m < n && !clusters_[m].blank && !clusters_[m].breaks_anywhere &&
                   !clusters_[m - 1].breaks_anywhere)
                ++m;
            float word = 0.f;
            for (std::size_t k = j; k < m; ++k) word += clusters_[k].advance;
            if (width + pending + word <= wrap_pixels) {
                width += pending + word;
                pending = 0.f;
                placed = j = m;
                continue;
            }
            full = true;
            if (placed > start) break;
            // A word wider than the line: as many clusters as fit, at least one.
            float x = width + pending;
            std::size_t k = j;
            while (k < m && (k == j || x + clusters_[k].advance <= wrap_pixels))
                x += clusters_[k++].advance;
            placed = k;
            break;
        }
        if (!full) placed = n;  // the paragraph's end: its blanks stay on the line
        lines.emplace_back(start, placed);
        start = placed;
        while (start < n && clusters_[start].blank) ++start;  // blanks after a wrap
    }
    return lines;
}

LaidOutLine ParagraphLayout::make_line(std::size_t first_cluster, std::size_t last_cluster) const {
    LaidOutLine line;
    const std::size_t begin = clusters_[first_cluster].begin;
    const std::size_t end = clusters_[last_cluster - 1].end;
    line.first = begin;
    line.last = end;
    // The line's characters, their levels with rule L1: blanks at the line's
    // end go back to the paragraph's level.
    std::size_t c0 = clusters_[first_cluster].first_char, c1 = c0;
    while (c1 < last_ && chars_.offsets[c1] < end) ++c1;
    std::vector<FriBidiLevel> levels(levels_.begin() + static_cast<long>(c0 - first_),
                                     levels_.begin() + static_cast<long>(c1 - first_));
    for (std::size_t i = c1; i-- > c0;) {
        const FriBidiCharType t = types_[i - first_];
        if (!FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(t)) break;
        levels[i - c0] = base_level_;
    }
    // Runs of one item and one level, in logical order.
    struct Run {
        std::size_t item, begin, end;
        FriBidiLevel level;
    };
    std::vector<Run> runs;
    for (std::size_t i = c0; i < c1; ++i) {
        const std::size_t item = item_of_char_[i - first_];
        const FriBidiLevel level = levels[i - c0];
        if (runs.empty() || runs.back().item != item || runs.back().level != level)
            runs.push_back({item, chars_.offsets[i], chars_.offsets[i], level});
        runs.back().end = chars_.offsets[i + 1];
    }
    // Rule L2: from the highest level down to the lowest odd one, every
    // sequence of runs at that level or above is reversed. Going on down to
    // level 1 changes nothing where the lowest odd level is higher (below
    // it, the levels come in pairs, odd and even, whose sequences are the
    // same and whose reversals cancel), and is right where a line has no odd
    // level at all (Arabic digits in a left-to-right line: 0 and 2).
    int highest = 0;
    for (const Run& r : runs) highest = std::max(highest, static_cast<int>(r.level));
    for (int level = highest; level >= 1; --level) {
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level) ++j;
            std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
            i = j;
        }
    }
    // Glyphs left to right; consecutive glyphs of one cluster make one
    // visual cluster.
    const float to_points = 1.f / size_.pixel_scale;
    float pen = 0.f;  // pixels
    for (const Run& run : runs) {
        const bool rtl = run.level % 2 != 0;
        for (const ShapedGlyph& g : shaped_[run.item].glyphs) {
            if (g.cluster < run.begin || g.cluster >= run.end) continue;
            if (line.clusters.empty() || line.clusters.back().begin != g.cluster) {
                const auto end_it = cluster_end_.find(g.cluster);
                const std::size_t cluster_end =
                    end_it == cluster_end_.end() ? g.cluster : end_it->second;
                line.clusters.push_back(
                    {g.cluster, cluster_end, pen * to_points, pen * to_points, rtl});
            }
            PlacedGlyph placed;
            placed.face = items_[run.item].face;
            placed.index = g.index;
            placed.pixel_size = pixel_size_;
            placed.x = (pen + g.x_offset) * to_points;
            placed.rise = g.y_offset;
            placed.cluster = static_cast<std::uint32_t>(line.clusters.size() - 1);
            placed.oversample = oversample_;
            line.glyphs.push_back(placed);
            pen += g.advance;
            line.clusters.back().x1 = pen * to_points;
        }
    }
    return line;
}

void ParagraphLayout::lay_out(float wrap_width, TextLayout& layout) {
    pixel_size_ = size_.points * size_.pixel_scale;
    // The atlas samples the body sizes twice as finely across, the large ones not.
    oversample_ = size_.points >= 40.f ? 1 : 2;
    const float top = layout.lines.empty() ? 0.f : layout.lines.back().bottom;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (last_ > first_) {
        find_levels();
        find_items();
        shape_items();
        collect_clusters();
        ranges = break_lines(wrap_width * size_.pixel_scale);
    }
    if (ranges.empty()) {
        LaidOutLine empty;
        empty.first = empty.last = chars_.offsets[first_];
        ranges.emplace_back(0, 0);
        empty.top = top;
        empty.bottom = top + size_.points;
        layout.lines.push_back(std::move(empty));
        return;
    }
    float y = top;
    for (const auto& [a, b] : ranges) {
        LaidOutLine line = make_line(a, b);
        line.top = y;
        line.bottom = y + size_.points;
        y = line.bottom;
        layout.lines.push_back(std::move(line));
    }
}

}  // namespace

TextLayout lay_out_shaped_text(std::string_view text, ShapingSize size, float wrap_width,
                               FontFaces& faces) {
    TextLayout layout;
    layout.text_size = text.size();
    layout.shaped = true;
    const Characters chars = decode(text);
    const std::vector<std::uint32_t> face_of = faces.faces_for(chars.code_points);
    std::size_t first = 0;
    const std::size_t n = chars.code_points.size();
    while (true) {
        std::size_t last = first;
        while (last < n && chars.code_points[last] != '\n') ++last;
        ParagraphLayout(text, chars, first, last, face_of, size, faces).lay_out(wrap_width, layout);
        // A line feed at the very end starts no line of its own, as in the
        // toolkit's text.
        if (last + 1 >= n) break;
        first = last + 1;
    }
    return layout;
}

}  // namespace ui
