#pragma once
// Which of the launcher's languages to speak, decided from what the desktop
// says the player reads. A pure function of its inputs (no environment, no
// files), so every rule is tested from a table.
//
// Linux: gettext's order, LANGUAGE (a colon-separated list) first, then the
// first set of LC_ALL, LC_MESSAGES and LANG. As in gettext, LANGUAGE is
// ignored while that locale is "C" or "POSIX" (or unset). The values are read
// as text: the locale need not be generated.
//
// Windows: the user's preferred UI languages as BCP 47 tags ("de-DE",
// "zh-Hant-TW"), best first.
//
// ZELQUIN_LANGUAGE, when set to something the launcher has, wins on both.
//
// A wish matches a catalog by its full name (pt_BR), else by its language
// alone (pt_BR finds "pt"); a region never finds another region's catalog
// (zh_TW never gets zh_CN; pt_PT never gets pt_BR). English ("en", "C",
// "POSIX") stops the search: the texts as written. Nothing fitting: English.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace i18n {

// The launcher's own name for English: the texts in the code, no catalog.
inline constexpr std::string_view ENGLISH = "en";

struct LinuxLanguageEnvironment {
    std::optional<std::string> zelquin_language;  // ZELQUIN_LANGUAGE
    std::optional<std::string> language;          // LANGUAGE
    std::optional<std::string> lc_all;
    std::optional<std::string> lc_messages;
    std::optional<std::string> lang;
};

struct WindowsLanguageWishes {
    std::optional<std::string> zelquin_language;      // ZELQUIN_LANGUAGE
    std::vector<std::string> preferred_ui_languages;  // GetUserPreferredUILanguages, best first
};

// `catalogs` are the names of the catalogs present ("de", "pt_BR", ...).
// Returns one of them, or ENGLISH.
std::string choose_language(const LinuxLanguageEnvironment& env,
                            const std::vector<std::string>& catalogs);
std::string choose_language(const WindowsLanguageWishes& wishes,
                            const std::vector<std::string>& catalogs);

// "pt_BR" -> "pt-BR", "zh_CN" -> "zh-CN", "en" -> "en": the tag screen readers
// and the platform expect.
std::string language_tag(std::string_view code);

// Whether a language is written right to left (Arabic, Hebrew, Persian, Urdu,
// Yiddish, and the mirrored pseudo-language "ar_XB").
bool is_right_to_left(std::string_view code);

}  // namespace i18n
