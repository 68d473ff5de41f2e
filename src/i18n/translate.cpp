/*
 * Keeps one chosen language per copy of this module and answers text lookups by it. At start-up
 * the catalogs are listed, desktop_language picks among them, the pick is recorded and gettext is
 * then bound to it. Lookups check the recorded code first, so English bypasses gettext. Nothing
 * here locks that record, so it must be set before other threads read it.
 */
#include "i18n/translate.hpp"

#include <algorithm>
#include <system_error>

#include "i18n/catalog_binding.hpp"
#include "i18n/language_choice.hpp"

// Last: on Windows libintl.h redefines printf and friends as macros.
#include <libintl.h>

namespace i18n {
namespace {

// Built on first use, so a lookup made before start-up finds the default "en".
Language& chosen() {
    static Language language;
    return language;
}

bool english() {
    return chosen().code == ENGLISH;
}

}  // namespace

std::vector<std::string> catalogs_in(const std::filesystem::path& locale_folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(locale_folder, error), end; !error && it != end;
         it.increment(error)) {
        // Kept apart from `error`, so one unreadable subfolder is skipped rather than ending the
        // listing.
        std::error_code file_error;
        const auto mo = it->path() / "LC_MESSAGES" / (std::string(DOMAIN) + ".mo");
        if (std::filesystem::is_regular_file(mo, file_error))
            found.push_back(it->path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void start_translations(const std::filesystem::path& locale_folder) {
    start_translations(locale_folder, desktop_language(catalogs_in(locale_folder)));
}

void use_chosen_language(std::string_view code) {
    Language language;
    language.code = std::string(code);
    language.tag = language_tag(code);
    language.right_to_left = is_right_to_left(code);
    chosen() = language;
}

// Recording comes first because english() reads the code just stored.
void start_translations(const std::filesystem::path& locale_folder, std::string_view code) {
    use_chosen_language(code);
    if (!english()) bind_catalog(locale_folder, std::string(code));
}

const Language& current_language() {
    return chosen();
}

const char* tr(const char* msgid) {
    if (english()) return msgid;
    return dgettext(DOMAIN, msgid);
}

const char* trn(const char* one, const char* many, unsigned long n) {
    if (english()) return n == 1 ? one : many;
    return dngettext(DOMAIN, one, many, n);
}

// Fills only the first "%s"; one inside `value` stays as it is, and a text without any comes back
// unchanged.
std::string filled(std::string_view text, std::string_view value) {
    std::string out(text);
    if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

}  // namespace i18n
