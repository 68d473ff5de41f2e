#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "i18n/catalog_binding.hpp"
#include "i18n/language_choice.hpp"
#include "i18n/translate.hpp"

// gettext's count of catalog changes: its cache of translations holds only
// while it stays the same (the gettext manual's way to change languages).
extern "C" int _nl_msg_cat_cntr;

namespace i18n {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string desktop_language(const std::vector<std::string>& catalogs) {
    LinuxLanguageEnvironment env;
    env.zelquin_language = variable("ZELQUIN_LANGUAGE");
    env.language = variable("LANGUAGE");
    env.lc_all = variable("LC_ALL");
    env.lc_messages = variable("LC_MESSAGES");
    env.lang = variable("LANG");
    return choose_language(env, catalogs);
}

void bind_catalog(const std::filesystem::path& locale_folder, const std::string& code) {
    // glibc answers in the languages of LANGUAGE, but ignores it while the
    // message locale is "C", which it is until someone calls setlocale (and
    // stays where the player's locale is not generated). C.UTF-8 is built
    // into glibc and is "C" in all but its name.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    setenv("LANGUAGE", code.c_str(), 1);
    ++_nl_msg_cat_cntr;  // a language chosen again (tests) forgets the last one's texts
    bindtextdomain(DOMAIN, locale_folder.c_str());
    // The catalogs are UTF-8, and so is everything the window draws, whatever
    // the locale's own character set.
    bind_textdomain_codeset(DOMAIN, "UTF-8");
}

}  // namespace i18n
