#include <cstdlib>
#include <cwchar>

#include "i18n/catalog_binding.hpp"
#include "i18n/language_choice.hpp"
#include "i18n/translate.hpp"
#include "platform/wide_text_windows.hpp"

// Last: libintl.h redefines printf, sprintf, setlocale and friends as macros.
#include <libintl.h>

namespace i18n {
namespace {

std::optional<std::string> variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    if (!value) return std::nullopt;
    return platform::utf8_from_wide(value);
}

bool c_locale(const char* name) {
    const char* value = std::getenv(name);
    return value && (std::string_view(value) == "C" || std::string_view(value) == "POSIX");
}

}  // namespace

std::string desktop_language(const std::vector<std::string>& catalogs) {
    WindowsLanguageWishes wishes;
    wishes.zelquin_language = variable(L"ZELQUIN_LANGUAGE");
    ULONG count = 0;
    ULONG size = 0;
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
        std::wstring list(size, L'\0');
        if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, list.data(), &size)) {
            // A double-null-terminated list of tags.
            for (const wchar_t* tag = list.c_str(); *tag; tag += std::wcslen(tag) + 1)
                wishes.preferred_ui_languages.push_back(platform::utf8_from_wide(tag));
        }
    }
    return choose_language(wishes, catalogs);
}

void bind_catalog(const std::filesystem::path& locale_folder, const std::string& code) {
    // libintl answers in the languages of LANGUAGE unless the POSIX locale
    // variables say "C"; the launcher has chosen already.
    if (c_locale("LC_ALL") ||
        (!std::getenv("LC_ALL") &&
         (c_locale("LC_MESSAGES") || (!std::getenv("LC_MESSAGES") && c_locale("LANG")))))
        _putenv_s("LC_ALL", code.c_str());
    _putenv_s("LANGUAGE", code.c_str());
    // The folder in wide characters: the install folder may hold any letter.
    wbindtextdomain(DOMAIN, locale_folder.c_str());
    bind_textdomain_codeset(DOMAIN, "UTF-8");
}

}  // namespace i18n
