// The installed fonts as the Windows build finds them through DirectWrite
// (under Wine: the fonts Wine offers), asked for characters of scripts that
// the built-in fonts lack. Each must come from a face whose file opens and
// whose own character map has it; characters no font has come from none;
// a face in a folder with non-ASCII letters still reaches the atlas; and
// FreeType draws a colour bitmap emoji in colour.
#include <ft2build.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ui/fonts/font_atlas.hpp"
#include "ui/fonts/system_fonts.hpp"

namespace {

struct Script {
    const char* name;
    ImWchar character;
};

constexpr Script kScripts[] = {
    {"Katakana", 0x30A2},    // ア
    {"Hangul", 0xD55C},      // 한
    {"Han", 0x4E2D},         // 中
    {"Thai", 0x0E01},        // ก
    {"Devanagari", 0x0915},  // क
    {"Arabic", 0x0627},      // ا
};

std::filesystem::path path_of(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::vector<unsigned char> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One face of a font file, opened with FreeType (which reads colour-only
// fonts too, unlike the atlas's rasteriser).
class FaceOf {
  public:
    FaceOf(const std::vector<unsigned char>& bytes, int index) {
        if (FT_Init_FreeType(&library_) != 0) return;
        if (FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), index,
                               &face_) != 0)
            face_ = nullptr;
    }
    ~FaceOf() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FaceOf(const FaceOf&) = delete;
    FaceOf& operator=(const FaceOf&) = delete;

    // The glyph that the face's character map gives `c`; 0 when none.
    unsigned glyph_of(ImWchar c) const { return face_ ? FT_Get_Char_Index(face_, c) : 0; }

    // Whether `c` is drawn in colour: its glyph rendered with colour allowed
    // is a BGRA picture with pixels of some hue, not only greys.
    bool draws_in_colour(ImWchar c) const {
        if (!face_) return false;
        if (FT_HAS_FIXED_SIZES(face_)) {
            if (FT_Select_Size(face_, 0) != 0) return false;
        } else if (FT_Set_Pixel_Sizes(face_, 0, 32) != 0) {
            return false;
        }
        if (FT_Load_Char(face_, c, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) return false;
        const FT_Bitmap& bitmap = face_->glyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return false;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* p =
                bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x, p += 4)
                if (p[3] > 128 && (std::abs(p[0] - p[1]) > 40 || std::abs(p[1] - p[2]) > 40))
                    return true;
        }
        return false;
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Every face found has every character it was given, and each character
// asked for is in at most one face.
void expect_faces_have_their_characters(const std::vector<ui::SystemFontFace>& faces) {
    std::set<ImWchar> given;
    for (const ui::SystemFontFace& face : faces) {
        const std::vector<unsigned char> bytes = file_bytes(path_of(face.file));
        ASSERT_FALSE(bytes.empty()) << "cannot read " << face.file;
        const FaceOf opened(bytes, face.index);
        for (ImWchar c : face.characters) {
            EXPECT_TRUE(given.insert(c).second) << "U+" << std::hex << c << " in two faces";
            EXPECT_NE(opened.glyph_of(c), 0u)
                << face.file << " face " << face.index << " has no U+" << std::hex << c;
        }
    }
}

class EachScript : public testing::TestWithParam<Script> {};

TEST_P(EachScript, IsFoundInAnInstalledFaceThatHasIt) {
    const ImWchar c = GetParam().character;
    const std::vector<ui::SystemFontFace> faces = ui::system_fonts_covering({&c, 1});
    ASSERT_EQ(faces.size(), 1u) << "no installed face for U+" << std::hex << c;
    EXPECT_EQ(faces[0].characters, std::vector<ImWchar>{c});
    expect_faces_have_their_characters(faces);
}

INSTANTIATE_TEST_SUITE_P(InstalledFonts, EachScript, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<Script>& info) {
                             return std::string(info.param.name);
                         });

TEST(InstalledFonts, ManyScriptsAtOnceGiveEachCharacterToOneFace) {
    std::vector<ImWchar> wanted;
    for (const Script& s : kScripts) wanted.push_back(s.character);
    wanted.push_back(0x0E01);  // asked twice
    const std::vector<ui::SystemFontFace> faces = ui::system_fonts_covering(wanted);
    std::multiset<ImWchar> found;
    for (const ui::SystemFontFace& face : faces)
        found.insert(face.characters.begin(), face.characters.end());
    std::multiset<ImWchar> expected;
    for (const Script& s : kScripts) expected.insert(s.character);
    EXPECT_EQ(found, expected);
    expect_faces_have_their_characters(faces);
}

TEST(InstalledFonts, CharactersNoFontHasAreInNoFace) {
    // U+0378 and U+0379 are unassigned; the Han character is there.
    const std::vector<ImWchar> wanted = {0x0378, 0x4E2D, 0x0379};
    const std::vector<ui::SystemFontFace> faces = ui::system_fonts_covering(wanted);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].characters, std::vector<ImWchar>{0x4E2D});
    EXPECT_TRUE(ui::system_fonts_covering({}).empty());
}

// An emoji comes from an installed face that has it. (Under Wine that face
// is Noto Color Emoji or, in runs where Wine leaves it out of its font list,
// Noto Sans Symbols 2.)
TEST(InstalledFonts, AnEmojiIsFoundInAFaceThatHasIt) {
    const ImWchar game_controller = 0x1F3AE;  // 🎮
    const std::vector<ui::SystemFontFace> faces = ui::system_fonts_covering({&game_controller, 1});
    ASSERT_EQ(faces.size(), 1u);
    expect_faces_have_their_characters(faces);
}

// The Windows build's FreeType draws a colour bitmap font (CBDT: PNG
// pictures) in colour: the installed Noto Color Emoji, read from the host.
TEST(InstalledFonts, FreeTypeDrawsAColourBitmapEmojiInColour) {
    const std::vector<unsigned char> bytes =
        file_bytes("Z:/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    ASSERT_FALSE(bytes.empty()) << "fonts-noto-color-emoji is not installed";
    EXPECT_TRUE(FaceOf(bytes, 0).draws_in_colour(0x1F3AE));
}

// A face found in a folder with non-ASCII letters (a user's own fonts folder
// may be named so) is read and its glyph put into the atlas.
TEST(InstalledFonts, AFaceInAFolderWithNonAsciiLettersReachesTheAtlas) {
    const ImWchar han = 0x4E2D;
    const std::vector<ui::SystemFontFace> found = ui::system_fonts_covering({&han, 1});
    ASSERT_EQ(found.size(), 1u);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / std::filesystem::path(u8"Schriftarten フォント");
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / path_of(found[0].file).filename();
    std::filesystem::copy_file(path_of(found[0].file), copy,
                               std::filesystem::copy_options::overwrite_existing);
    const std::u8string name = copy.u8string();

    ui::FontPlan plan;
    plan.system_faces.push_back({std::string(name.begin(), name.end()), found[0].index, {han}});
    plan.extended_sizes = {14.f};
    ImFontAtlas atlas;
    const std::vector<ui::LoadedFont> fonts = ui::build_font_atlas(atlas, plan);
    std::filesystem::remove_all(folder);
    const auto body = std::find_if(fonts.begin(), fonts.end(),
                                   [](const ui::LoadedFont& f) { return f.points == 14.f; });
    ASSERT_NE(body, fonts.end());
    EXPECT_NE(body->font->FindGlyphNoFallback(han), nullptr);
}

}  // namespace
