#pragma once
// The fonts installed on the machine, asked for the characters the built-in
// fonts lack: fontconfig answers on Linux, DirectWrite on Windows. Characters
// no installed font has keep the toolkit's fallback glyph. The first look-up
// of a run reads the system's font list (on Windows a few hundred
// milliseconds under Wine); later ones cost character-map queries only.
#include <imgui.h>

#include <span>
#include <string>
#include <vector>

namespace ui {

struct SystemFontFace {
    std::string file;                 // a TrueType or OpenType file (UTF-8 path)
    int index = 0;                    // the face within a collection (.ttc)
    std::vector<ImWchar> characters;  // those asked for that this face draws
};

// Faces that together draw as many of `characters` as the installed fonts
// can, best match for a sans-serif text first; each character is given to one
// face only. Emoji (U+1F000 to U+1FAFF) go to an installed colour font first
// where there is one (the shaped labels draw it in colour, checking the face
// with FreeType). Characters no installed font draws are in no face.
std::vector<SystemFontFace> system_fonts_covering(std::span<const ImWchar> characters);

// Reads the system's font list now, on the calling thread (any thread), so
// that the first look-up above need not: on Windows DirectWrite's fallback and
// the scan of the installed fonts, which a look-up then waits for only if it
// comes first. Nothing on Linux, where fontconfig's caches keep the first
// look-up short.
void read_system_font_list();

}  // namespace ui
