/*
 * Decodes one UTF-8 character with the toolkit's own decoder, counting at least one byte so a scan
 * keeps advancing.
 */
#include "ui/fonts/missing_glyphs.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace ui {

DecodedChar decode_utf8_char(std::string_view utf8, std::size_t at) {
    unsigned code_point = 0;
    const char* begin = utf8.data() + at;
    const int length = ImTextCharFromUtf8(&code_point, begin, utf8.data() + utf8.size());
    return {code_point, std::max(length, 1)};
}

}  // namespace ui
