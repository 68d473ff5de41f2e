#pragma once
// The launcher's texts in the player's language, through GNU gettext (glibc's
// on Linux, libintl linked in on Windows). The catalogs are compiled .mo files
// in the folder beside the executable, locale/<language>/LC_MESSAGES/
// zelquin-launcher.mo; gettext maps one into memory the first time a text is
// asked for, and never reads it again.
//
// Texts in the code are the English ones, byte for byte: in English tr()
// hands back the very text it was given, without asking gettext.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Marks a text in a table for the catalogs' template; tr() translates it
// where it is shown.
#define N_(text) text

namespace i18n {

// The gettext domain: the catalogs' file name without ".mo".
inline constexpr const char* DOMAIN = "zelquin-launcher";

struct Language {
    std::string code = "en";  // the catalog's name: "de", "pt_BR"; "en" for the texts as written
    std::string tag = "en";   // BCP 47, for screen readers and the platform: "pt-BR"
    bool right_to_left = false;
};

// The catalogs present in `locale_folder` (its subfolders that hold
// LC_MESSAGES/zelquin-launcher.mo), sorted.
std::vector<std::string> catalogs_in(const std::filesystem::path& locale_folder);

// Picks the language from ZELQUIN_LANGUAGE and the desktop's choice, and binds
// the catalogs in `locale_folder`. Once, at start-up, before any other thread
// runs (it may set the process's environment and message locale).
void start_translations(const std::filesystem::path& locale_folder);
// The same with the language given ("en", "de", ...); for tests and tools.
void start_translations(const std::filesystem::path& locale_folder, std::string_view code);

// For a loadable module of the launcher, which has a copy of this module's
// state of its own: takes the language that the program chose and bound
// (the binding is the process's), without binding anything again.
void use_chosen_language(std::string_view code);

// The language chosen at start-up ("en" before start_translations).
const Language& current_language();

// `msgid` in the current language; `msgid` itself in English or where the
// catalog has no translation. The result lives as long as the program.
const char* tr(const char* msgid);

// The plural form for `n` in the current language, with "%d" (or "%lu") left
// for the caller to fill in; English: `one` when n is 1, else `many`.
const char* trn(const char* one, const char* many, unsigned long n);

// `text` (a translated template) with its "%s" replaced by `value`, for texts
// whose translation may move the inserted part.
std::string filled(std::string_view text, std::string_view value);

}  // namespace i18n
