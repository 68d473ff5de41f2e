/*
 * Answers font look-ups through fontconfig. The requested characters are copied into a work list;
 * colour fonts first take the emoji they cover, then fonts sorted by closeness to sans-serif take
 * what remains, each face removing its characters from the list. The search stops once the list is
 * empty, and characters still in it at the end are left out of the result without an error.
 */
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "ui/fonts/system_fonts.hpp"

namespace ui {
namespace {

// These deleters let unique_ptr release fontconfig's objects on early returns too.
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CharSetDeleter {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};

// Pictographs, emoticons and the other emoji blocks: drawn by default as
// emoji, so from a colour font where the system has one.
bool emoji_presentation(ImWchar c) {
    return c >= 0x1F000 && c <= 0x1FAFF;
}

// The installed colour fonts' faces for the emoji among `left` (taken out of it).
void add_colour_emoji_faces(std::vector<ImWchar>& left, std::vector<SystemFontFace>& faces) {
    // Spares listing the colour fonts when no emoji was asked for.
    if (std::none_of(left.begin(), left.end(), emoji_presentation)) return;
    std::unique_ptr<FcPattern, PatternDeleter> colour(FcPatternCreate());
    // The listed fonts carry only the properties named here, so one that is read below must be in
    // this set.
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_CHARSET, nullptr));
    if (!colour || !objects) return;
    FcPatternAddBool(colour.get(), FC_COLOR, FcTrue);
    std::unique_ptr<FcFontSet, FontSetDeleter> listed(
        FcFontList(nullptr, colour.get(), objects.get()));
    for (int i = 0; listed && i < listed->nfont; ++i) {
        FcPattern* font = listed->fonts[i];
        FcCharSet* covers = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covers) != FcResultMatch ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // The path is copied because file points into the pattern, which goes away with the font
        // set.
        SystemFontFace face{reinterpret_cast<const char*>(file), index, {}};
        // Testing and moving happen in one pass, so a later face is not offered a character
        // already taken. A character that stands twice in the input lands twice in the same face.
        std::erase_if(left, [&](ImWchar c) {
            if (!emoji_presentation(c) || !FcCharSetHasChar(covers, c)) return false;
            face.characters.push_back(c);
            return true;
        });
        if (!face.characters.empty()) faces.push_back(std::move(face));
    }
}

// Only outline fonts that the toolkit's rasteriser reads.
bool usable_outline_font(FcPattern* font) {
    // A font that does not state the property counts as unusable.
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
        return false;
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
    const char* f = reinterpret_cast<const char*>(format);
    return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

}  // namespace

std::vector<SystemFontFace> system_fonts_covering(std::span<const ImWchar> characters) {
    std::vector<SystemFontFace> faces;
    if (characters.empty() || !FcInit()) return faces;

    std::unique_ptr<FcCharSet, CharSetDeleter> wanted(FcCharSetCreate());
    for (ImWchar c : characters) FcCharSetAddChar(wanted.get(), c);
    std::unique_ptr<FcPattern, PatternDeleter> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (!wanted || !pattern) return faces;
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // FcFontSort expects a pattern that has been through both substitutions.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    // Trimming (the FcTrue) drops fonts that add no characters to those ahead of them.
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
        FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    if (!sorted) return faces;

    std::vector<ImWchar> left(characters.begin(), characters.end());
    // For U+1F600 and U+0416, a colour font that has the first takes it and only U+0416 reaches
    // the loop below; without such a font both do.
    add_colour_emoji_faces(left, faces);
    for (int i = 0; i < sorted->nfont && !left.empty(); ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* covers = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (!usable_outline_font(font) ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &covers) != FcResultMatch ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        SystemFontFace face{reinterpret_cast<const char*>(file), index, {}};
        std::erase_if(left, [&](ImWchar c) {
            if (!FcCharSetHasChar(covers, c)) return false;
            face.characters.push_back(c);
            return true;
        });
        if (!face.characters.empty()) faces.push_back(std::move(face));
    }
    return faces;
}

void read_system_font_list() {}

}  // namespace ui
