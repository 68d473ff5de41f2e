#pragma once
// The faces that shaped text is drawn with, and which face draws which
// character: the built-in Noto Sans first, then for emoji an installed colour
// font (when the system has one) before the built-in Symbola, then the
// built-in Symbola, then the installed fonts that fontconfig (or the
// Windows lookup) names. Each face is read once and kept: its bytes, the
// rasteriser's view of it, a HarfBuzz font and, for a colour face, a
// FreeType face that renders its colour glyphs.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct hb_font_t;
struct stbtt_fontinfo;
struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace ui {

inline constexpr std::uint32_t NO_FACE = 0xFFFFFFFF;

// One face: its bytes, the rasteriser's view of it (stb_truetype, as the
// toolkit's atlas rasterises; FreeType for a colour face or one stb_truetype
// cannot read), and HarfBuzz's font of it.
class Face {
  public:
    // Nothing when neither rasteriser can read the face.
    static std::unique_ptr<Face> open(FT_LibraryRec_* library,
                                      std::shared_ptr<const std::vector<unsigned char>> owned,
                                      std::span<const unsigned char> bytes, int index);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // HarfBuzz's font of this face, its scale set for `pixel_size` (26.6
    // fixed point: positions come out in 1/64 pixel).
    hb_font_t* shaping_font(float pixel_size);
    bool has(char32_t code_point) const;
    // Draws its glyphs in colour (FreeType's colour glyphs: CBDT, COLR, sbix).
    bool colour() const { return colour_; }
    // Font units to pixels at `pixel_size`, as the toolkit's atlas sizes a
    // face: the face's ascent to descent is `pixel_size` high; but never a
    // smaller em than the face given to keep_em_at_least.
    float scale_for(float pixel_size) const;
    // Keeps this face's em at least as large as `reference`'s at every size.
    // A face with tall ascent and descent (Arabic and Thai faces leave room
    // for their marks) would otherwise draw its letters far smaller than the
    // Latin text beside them.
    void keep_em_at_least(const Face& reference);
    float units_per_em() const;
    const stbtt_fontinfo* outline() const { return outline_.get(); }
    FT_FaceRec_* freetype() const { return freetype_; }

  private:
    Face() = default;
    std::shared_ptr<const std::vector<unsigned char>> owned_;
    std::span<const unsigned char> bytes_;
    std::unique_ptr<stbtt_fontinfo> outline_;
    FT_FaceRec_* freetype_ = nullptr;
    hb_font_t* font_ = nullptr;
    float units_high_ = 1.f;  // ascent - descent in font units
    bool colour_ = false;
};

class FontFaces {
  public:
    FontFaces();
    ~FontFaces();
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    // The faces for every character of `text` (code points, in order): the
    // face that draws it, or NO_FACE when none does. A mark, a joiner or a
    // variation selector stays with the face of the character before it when
    // that face has it, so a cluster is drawn by one face.
    std::vector<std::uint32_t> faces_for(std::span<const char32_t> text);
    Face& face(std::uint32_t id) { return *faces_[id]; }
    std::size_t size() const { return faces_.size(); }
    // The built-in Noto Sans: its baseline places every face's glyphs.
    static constexpr std::uint32_t NOTO_SANS = 0;
    static constexpr std::uint32_t SYMBOLA = 1;
    // The baseline's distance below the line's top, in pixels, at `pixel_size`
    // (the toolkit's rule for its fonts, from Noto Sans's ascent).
    float baseline(float pixel_size) const;

  private:
    std::uint32_t fallback_for(char32_t c);
    void look_up_installed(const std::vector<char32_t>& characters);
    std::uint32_t installed_face(const std::string& file, int index);

    FT_LibraryRec_* freetype_ = nullptr;
    std::vector<std::unique_ptr<Face>> faces_;
    std::map<std::pair<std::string, int>, std::uint32_t> installed_;  // by file and index
    std::map<char32_t, std::uint32_t> chosen_;  // characters beyond the built-in faces
};

// Whether a character is drawn as an emoji by default (and so from a colour
// font when the system has one).
bool emoji_presentation(char32_t c);

}  // namespace ui
