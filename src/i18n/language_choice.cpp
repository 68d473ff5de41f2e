#include "i18n/language_choice.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace i18n {
namespace {

// One wish from the desktop, taken apart: "de_DE.UTF-8@euro" and "de-DE"
// both give language "de" and region "DE".
struct Wish {
    std::string language;  // lower case
    std::string region;    // upper case, or empty
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool is_c_locale(std::string_view value) {
    return value == "C" || value == "POSIX";
}

// A POSIX locale name or a gettext language: language[_REGION][.codeset][@modifier].
// "C.UTF-8" is the C locale with another codeset: English.
Wish parse_posix(std::string_view value) {
    const auto cut = value.find_first_of(".@");
    const std::string_view name = value.substr(0, cut);
    if (is_c_locale(name)) return {std::string(ENGLISH), {}};
    const auto underscore = name.find_first_of("_-");
    if (underscore == std::string_view::npos) return {lower(name), {}};
    return {lower(name.substr(0, underscore)), upper(name.substr(underscore + 1))};
}

// A BCP 47 tag: language[-Script][-REGION][-...]. Chinese written in
// Simplified characters is zh_CN's catalog whatever the region; Traditional
// is zh_TW's, never zh_CN's.
Wish parse_tag(std::string_view tag) {
    std::vector<std::string_view> parts;
    while (!tag.empty()) {
        const auto dash = tag.find_first_of("-_");
        parts.push_back(tag.substr(0, dash));
        if (dash == std::string_view::npos) break;
        tag.remove_prefix(dash + 1);
    }
    if (parts.empty()) return {};
    Wish wish{lower(parts[0]), {}};
    std::string script;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4 && script.empty() && wish.region.empty())
            script = lower(parts[i]);
        else if ((parts[i].size() == 2 || parts[i].size() == 3) && wish.region.empty())
            wish.region = upper(parts[i]);
    }
    if (wish.language == "zh" && script == "hans") wish.region = "CN";
    if (wish.language == "zh" && script == "hant") wish.region = "TW";
    return wish;
}

enum class Found { Catalog, English, Nothing };

// The catalog a wish finds: its full name, else its language alone.
Found find(const Wish& wish, const std::vector<std::string>& catalogs, std::string& chosen) {
    if (wish.language.empty()) return Found::Nothing;
    const auto has = [&](const std::string& name) {
        return std::find(catalogs.begin(), catalogs.end(), name) != catalogs.end();
    };
    // A catalog of English's own (the accented pseudo-language en_XA) is
    // found by its full name; any other English is the texts as written.
    if (!wish.region.empty() && has(wish.language + "_" + wish.region)) {
        chosen = wish.language + "_" + wish.region;
        return Found::Catalog;
    }
    if (wish.language == ENGLISH) return Found::English;
    if (has(wish.language)) {
        chosen = wish.language;
        return Found::Catalog;
    }
    return Found::Nothing;
}

// The first wish of a colon-separated list that finds a catalog or English.
std::optional<std::string> first_found(std::string_view list, bool tags,
                                       const std::vector<std::string>& catalogs) {
    while (true) {
        const auto colon = list.find(':');
        const std::string_view item = list.substr(0, colon);
        if (!item.empty()) {
            std::string chosen;
            switch (find(tags ? parse_tag(item) : parse_posix(item), catalogs, chosen)) {
                case Found::Catalog:
                    return chosen;
                case Found::English:
                    return std::string(ENGLISH);
                case Found::Nothing:
                    break;
            }
        }
        if (colon == std::string_view::npos) return std::nullopt;
        list.remove_prefix(colon + 1);
    }
}

const std::string* first_set(std::initializer_list<const std::optional<std::string>*> values) {
    for (const auto* value : values)
        if (*value && !(*value)->empty()) return &**value;
    return nullptr;
}

}  // namespace

std::string choose_language(const LinuxLanguageEnvironment& env,
                            const std::vector<std::string>& catalogs) {
    if (env.zelquin_language)
        if (auto chosen = first_found(*env.zelquin_language, false, catalogs)) return *chosen;
    const std::string* locale = first_set({&env.lc_all, &env.lc_messages, &env.lang});
    const bool c_locale = !locale || is_c_locale(*locale);
    if (!c_locale && env.language && !env.language->empty())
        if (auto chosen = first_found(*env.language, false, catalogs)) return *chosen;
    if (locale)
        if (auto chosen = first_found(*locale, false, catalogs)) return *chosen;
    return std::string(ENGLISH);
}

std::string choose_language(const WindowsLanguageWishes& wishes,
                            const std::vector<std::string>& catalogs) {
    if (wishes.zelquin_language)
        if (auto chosen = first_found(*wishes.zelquin_language, false, catalogs)) return *chosen;
    for (const auto& tag : wishes.preferred_ui_languages)
        if (auto chosen = first_found(tag, true, catalogs)) return *chosen;
    return std::string(ENGLISH);
}

std::string language_tag(std::string_view code) {
    std::string tag(code.substr(0, code.find_first_of(".@")));
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

bool is_right_to_left(std::string_view code) {
    static constexpr std::array<std::string_view, 7> kRightToLeft{"ar", "he", "fa",   "ur",
                                                                  "yi", "ps", "ar_XB"};
    const std::string_view language = code.substr(0, code.find('_'));
    return std::find(kRightToLeft.begin(), kRightToLeft.end(), code) != kRightToLeft.end() ||
           std::find(kRightToLeft.begin(), kRightToLeft.end(), language) != kRightToLeft.end();
}

}  // namespace i18n
