/*
 * Loads font faces and decides which face draws each character of a text. Characters the built-in
 * Noto Sans does not settle are gathered and looked up among the installed fonts in one go, and
 * the answer, even a failed one, is remembered. A face's id is its place in a list that only grows
 * until destruction, so ids stay valid. HarfBuzz, FreeType and stb_truetype all read the same font
 * bytes in place, so those bytes must outlive the objects made from them.
 */
#include "ui/text/font_faces.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>
#include <imgui.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <embedded/noto_sans_ttf.hpp>
#include <embedded/symbola_ttf.hpp>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ui/fonts/system_fonts.hpp"
#include "ui/text/shaping_functions.hpp"

namespace ui {
namespace {

// Invisible characters that act on the character before them: joiners,
// variation selectors, tags. The shaper hides them when the face lacks them.
bool invisible_joiner(char32_t c) {
    return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0xE0020 && c <= 0xE007F);
}

// Characters that belong to the cluster of the character before them.
bool joins_previous(char32_t c) {
    // The modifiers have the general category of a symbol, not of a mark, so the switch below
    // would miss them.
    if (c >= 0x1F3FB && c <= 0x1F3FF) return true;  // skin tone modifiers
    switch (shaping().hb_unicode_general_category(shaping().hb_unicode_funcs_get_default(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// A file that cannot be opened gives an empty vector, which Face::open answers with no face.
std::shared_ptr<const std::vector<unsigned char>> read_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
    return bytes;
}

}  // namespace

bool emoji_presentation(char32_t c) {
    // The pictographs, emoticons, transport, supplemental symbols and the
    // regional indicators: emoji by default. Older symbols (U+2600 …) keep
    // their text look unless a variation selector asks otherwise, which
    // the shaping of their cluster takes care of.
    return c >= 0x1F000 && c <= 0x1FAFF;
}

// Takes `owned` only to keep `bytes` alive for the face's lifetime; the built-in fonts pass null
// because their bytes are not held by a shared pointer. FreeType's view is kept only for a colour
// face or when stb_truetype failed, and the glyph cache picks its rasteriser by whether that view
// is there.
std::unique_ptr<Face> Face::open(FT_LibraryRec_* library,
                                 std::shared_ptr<const std::vector<unsigned char>> owned,
                                 std::span<const unsigned char> bytes, int index) {
    if (bytes.empty()) return nullptr;
    std::unique_ptr<Face> face(new Face);
    face->owned_ = std::move(owned);
    face->bytes_ = bytes;
    auto info = std::make_unique<stbtt_fontinfo>();
    // The offset is negative when the file holds no face of that index.
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), index);
    if (offset >= 0 && stbtt_InitFont(info.get(), bytes.data(), offset))
        face->outline_ = std::move(info);
    FT_Face ft = nullptr;
    if (library && FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                      index, &ft) == 0) {
        face->colour_ = FT_HAS_COLOR(ft);
        if (face->colour_ || !face->outline_)
            face->freetype_ = ft;
        else
            FT_Done_Face(ft);
    }
    if (!face->outline_ && !face->freetype_) return nullptr;
    hb_blob_t* blob = shaping().hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<unsigned>(bytes.size()),
                                               HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hb_face = shaping().hb_face_create(blob, static_cast<unsigned>(index));
    face->font_ = shaping().hb_font_create(hb_face);
    // The font holds its own reference to the face, and the face to the blob, so the local
    // references can go.
    shaping().hb_face_destroy(hb_face);
    shaping().hb_blob_destroy(blob);
    if (face->outline_ && !face->colour_) {
        // The descent is negative below the baseline: 1000 and -300 give a height of 1300 units.
        // The lower bound of 1 keeps scale_for from dividing by zero.
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(face->outline_.get(), &ascent, &descent, &gap);
        face->units_high_ = static_cast<float>(std::max(ascent - descent, 1));
    } else {
        // A bitmap-only face has no outline metrics in FreeType: its
        // horizontal header's, in font units, as HarfBuzz reads them.
        hb_font_extents_t extents{};
        // A new HarfBuzz font is scaled to its units per em, so these extents are in font units
        // only until shaping_font sets another scale.
        shaping().hb_font_get_h_extents(face->font_, &extents);
        face->units_high_ = static_cast<float>(std::max(extents.ascender - extents.descender, 1));
    }
    return face;
}

// Runs before the members are released, so the font bytes are still there while both libraries let
// go of them.
Face::~Face() {
    if (font_) shaping().hb_font_destroy(font_);
    if (freetype_) FT_Done_Face(freetype_);
}

float Face::scale_for(float pixel_size) const {
    return pixel_size / units_high_;
}

// A smaller units_high_ means a larger scale. With a reference 1300 units high on an em of 1000, a
// face 4096 high on an em of 2048 is lowered to 2662.4; at 26 pixels its em grows from 13 to 20
// pixels, the same as the reference's.
void Face::keep_em_at_least(const Face& reference) {
    units_high_ =
        std::min(units_high_, reference.units_high_ / reference.units_per_em() * units_per_em());
}

float Face::units_per_em() const {
    return static_cast<float>(shaping().hb_face_get_upem(shaping().hb_font_get_face(font_)));
}

// The same font object is returned for every size with its scale changed in place, so finish
// shaping at one size before asking for another. An em of 20 pixels gives a scale of 1280.
hb_font_t* Face::shaping_font(float pixel_size) {
    const int scale = static_cast<int>(std::lround(scale_for(pixel_size) * units_per_em() * 64.f));
    shaping().hb_font_set_scale(font_, scale, scale);
    return font_;
}

// Glyph 0 is the missing-glyph box and does not count as having the character.
bool Face::has(char32_t code_point) const {
    hb_codepoint_t glyph = 0;
    return shaping().hb_font_get_nominal_glyph(font_, code_point, &glyph) && glyph != 0;
}

FontFaces::FontFaces() {
    // Face::open calls the shaping functions, so they must be ready before the first face is
    // opened.
    if (!wait_for_shaping()) throw std::runtime_error("the shaping libraries could not be opened");
    FT_Library library = nullptr;
    // Without FreeType the pointer stays null and faces are opened through stb_truetype alone.
    if (FT_Init_FreeType(&library) == 0) freetype_ = library;
    // The order of these two gives them the ids NOTO_SANS and SYMBOLA.
    faces_.push_back(Face::open(freetype_, nullptr, embedded::noto_sans_ttf(), 0));
    faces_.push_back(Face::open(freetype_, nullptr, embedded::symbola_ttf(), 0));
}

FontFaces::~FontFaces() {
    // The faces go first: closing the library also frees its open FreeType faces, and ~Face would
    // then free them a second time.
    faces_.clear();
    if (freetype_) FT_Done_FreeType(freetype_);
}

float FontFaces::baseline(float pixel_size) const {
    // The toolkit's ascent of a font: rounded outwards from the scaled ascent.
    const stbtt_fontinfo* noto = faces_[NOTO_SANS]->outline();
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(noto, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(noto, pixel_size);
    // A scaled ascent of 17.2 gives 18, and so does exactly 17.
    return std::floor(static_cast<float>(ascent) * scale + 1.f);
}

// Failures are remembered as NO_FACE too, so an unreadable file is not read again for each new
// character.
std::uint32_t FontFaces::installed_face(const std::string& file, int index) {
    const auto key = std::make_pair(file, index);
    if (const auto found = installed_.find(key); found != installed_.end()) return found->second;
    auto bytes = read_file(file);
    std::unique_ptr<Face> face = Face::open(freetype_, bytes, *bytes, index);
    std::uint32_t id = NO_FACE;
    if (face) {
        // Text of an installed face stands beside Noto Sans's: its letters
        // no smaller. Colour faces keep their own rule (their strikes fill
        // the line).
        if (!face->colour()) face->keep_em_at_least(*faces_[NOTO_SANS]);
        id = static_cast<std::uint32_t>(faces_.size());
        faces_.push_back(std::move(face));
    }
    installed_.emplace(key, id);
    return id;
}

void FontFaces::look_up_installed(const std::vector<char32_t>& characters) {
    std::vector<ImWchar> asked(characters.begin(), characters.end());
    std::map<char32_t, std::uint32_t> found;
    for (const SystemFontFace& face : system_fonts_covering(asked)) {
        const std::uint32_t id = installed_face(face.file, face.index);
        if (id == NO_FACE) continue;
        // The lookup's claim is checked against the face itself, and emplace keeps the first face
        // that passes, so the order of the lookup's answer is the order of preference.
        for (ImWchar c : face.characters)
            if (faces_[id]->has(c)) found.emplace(c, id);
    }
    for (char32_t c : characters) {
        const auto it = found.find(c);
        const std::uint32_t installed = it == found.end() ? NO_FACE : it->second;
        const bool symbola = faces_[SYMBOLA]->has(c);
        std::uint32_t chosen = installed;
        // Symbola wins over an installed font unless the character is an emoji by default and the
        // installed face is in colour: U+1F600 then goes to the colour font, while U+2600 stays
        // with Symbola if it has it.
        if (symbola &&
            !(emoji_presentation(c) && installed != NO_FACE && faces_[installed]->colour()))
            chosen = SYMBOLA;
        // NO_FACE is stored as well, so a character without a face is looked up only once.
        chosen_[c] = chosen;
    }
}

// Relies on look_up_installed having run for the character; otherwise one outside Noto Sans gets
// NO_FACE.
std::uint32_t FontFaces::fallback_for(char32_t c) {
    if (!emoji_presentation(c) && faces_[NOTO_SANS]->has(c)) return NOTO_SANS;
    const auto found = chosen_.find(c);
    return found == chosen_.end() ? NO_FACE : found->second;
}

std::vector<std::uint32_t> FontFaces::faces_for(std::span<const char32_t> text) {
    std::vector<char32_t> unknown;
    for (char32_t c : text) {
        if (c < 0x80 || (!emoji_presentation(c) && faces_[NOTO_SANS]->has(c))) continue;
        if (chosen_.count(c) == 0 && std::find(unknown.begin(), unknown.end(), c) == unknown.end())
            unknown.push_back(c);
    }
    if (!unknown.empty()) look_up_installed(unknown);

    std::vector<std::uint32_t> faces(text.size(), NO_FACE);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // A joiner stays with the face before it; so does a mark, or what
        // a joiner joins, when that face has it: one cluster, one face.
        const std::uint32_t before = i > 0 ? faces[i - 1] : NO_FACE;
        // In U+1F468 U+200D U+1F469 the joiner takes the first emoji's face, and the second emoji
        // keeps it if that face has it. After a character with NO_FACE, each one finds its own
        // face.
        if (before != NO_FACE &&
            (invisible_joiner(c) ||
             ((joins_previous(c) || text[i - 1] == 0x200D) && faces_[before]->has(c)))) {
            faces[i] = before;
            continue;
        }
        faces[i] = c < 0x80 ? NOTO_SANS : fallback_for(c);
    }
    return faces;
}

}  // namespace ui
