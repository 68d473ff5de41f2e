#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>

#include "ui/fonts/system_fonts.hpp"

namespace ui {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CharSetDeleter {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Only outline fonts that the toolkit's rasteriser reads.
bool usable_outline_font(FcPattern* font) {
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
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
        FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
    if (!sorted) return faces;

    std::vector<ImWchar> left(characters.begin(), characters.end());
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

}  // namespace ui
