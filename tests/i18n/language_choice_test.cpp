// Which catalog the launcher picks from what the desktop says: the
// environment on Linux, GetUserPreferredUILanguages on Windows, and the
// ZELQUIN_LANGUAGE override on both.
#include "i18n/language_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using i18n::choose_language;
using i18n::LinuxLanguageEnvironment;
using i18n::WindowsLanguageWishes;

// The languages the launcher ships besides English.
const std::vector<std::string> kShipped{"ar", "de", "es",    "fr", "he",   "hi",
                                        "ja", "ko", "pt_BR", "ru", "zh_CN"};

using Opt = std::optional<std::string>;

// An Opt without a value means the variable is unset, while an empty string means it is set to
// nothing. The row with an empty LC_ALL depends on that difference. The text in what is printed
// when the row fails.
struct LinuxCase {
    const char* what;
    Opt zelquin_language, language, lc_all, lc_messages, lang;
    const char* expected;
};

class LinuxChoice : public testing::TestWithParam<LinuxCase> {};

// Runs once per row of the Environment suite. The row's values are handed over as arguments, so no
// real variable has to be set or restored.
TEST_P(LinuxChoice, PicksTheCatalogGettextWould) {
    const LinuxCase& c = GetParam();
    // Filled by position from five values of one type, so swapping two would still compile and
    // show up only as wrong choices. The order is override, LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    const LinuxLanguageEnvironment env{c.zelquin_language, c.language, c.lc_all, c.lc_messages,
                                       c.lang};
    // kShipped leaves English out, so an expected "en" never comes from a match in that list:
    // either nothing fitted or an English wish ended the search.
    EXPECT_EQ(choose_language(env, kShipped), c.expected) << c.what;
}

// An empty optional, which keeps the unset columns of both tables short.
const Opt no;

// The rows fix an order of precedence: the override, then LANGUAGE, then the first non-empty one
// of LC_ALL, LC_MESSAGES and LANG. Lists are tried from the left: in "sv:nl:he:de", sv and nl have
// no catalog, so he wins although de is shipped too. A locale of C or POSIX, or none, switches
// LANGUAGE off, but C.UTF-8 does not, and the override works in either case. A region may fall
// back to its bare language (de_AT to de), but never to another region's catalog (pt_PT to pt_BR).
INSTANTIATE_TEST_SUITE_P(
    Environment, LinuxChoice,
    testing::Values(
        LinuxCase{"nothing set: English", no, no, no, no, no, "en"},
        LinuxCase{"LANG alone, generated or not", no, no, no, no, "de_DE.UTF-8", "de"},
        LinuxCase{"LANG with a modifier", no, no, no, no, "fr_FR.UTF-8@euro", "fr"},
        LinuxCase{"LANG a bare language", no, no, no, no, "ja", "ja"},
        LinuxCase{"LC_MESSAGES before LANG", no, no, no, "ru_RU.UTF-8", "de_DE.UTF-8", "ru"},
        LinuxCase{"LC_ALL before LC_MESSAGES", no, no, "ko_KR.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8",
                  "ko"},
        LinuxCase{"empty LC_ALL counts as unset", no, no, "", "es_ES.UTF-8", no, "es"},
        LinuxCase{"LANGUAGE before the locale", no, "fr", no, no, "de_DE.UTF-8", "fr"},
        LinuxCase{"LANGUAGE list: first shipped wins", no, "sv:nl:he:de", no, no, "de_DE.UTF-8",
                  "he"},
        LinuxCase{"LANGUAGE ignored while the locale is C", no, "de", no, no, "C", "en"},
        LinuxCase{"LANGUAGE ignored while LC_ALL is POSIX", no, "de", "POSIX", no, "fr_FR.UTF-8",
                  "en"},
        LinuxCase{"LANGUAGE ignored with no locale at all", no, "de", no, no, no, "en"},
        LinuxCase{"LANGUAGE honoured with C.UTF-8", no, "de", no, no, "C.UTF-8", "de"},
        LinuxCase{"C.UTF-8 alone: English", no, no, no, no, "C.UTF-8", "en"},
        LinuxCase{"English first in LANGUAGE stops the search", no, "en_GB:de", no, no,
                  "de_DE.UTF-8", "en"},
        LinuxCase{"no catalog in LANGUAGE: the locale decides", no, "sv:nl", no, no, "pt_BR.UTF-8",
                  "pt_BR"},
        LinuxCase{"nothing fits: English", no, "sv", no, no, "nl_NL.UTF-8", "en"},
        LinuxCase{"pt_BR gets the Brazilian catalog", no, no, no, no, "pt_BR.UTF-8", "pt_BR"},
        LinuxCase{"pt_PT never gets the Brazilian catalog", no, no, no, no, "pt_PT.UTF-8", "en"},
        LinuxCase{"zh_CN gets Simplified Chinese", no, no, no, no, "zh_CN.UTF-8", "zh_CN"},
        LinuxCase{"zh_TW never gets Simplified Chinese", no, no, no, no, "zh_TW.UTF-8", "en"},
        LinuxCase{"zh_TW then Japanese in LANGUAGE", no, "zh_TW:ja", no, no, "zh_TW.UTF-8", "ja"},
        LinuxCase{"a region finds its language's catalog", no, no, no, no, "de_AT.UTF-8", "de"},
        LinuxCase{"Arabic of Egypt", no, no, "ar_EG.UTF-8", no, no, "ar"},
        LinuxCase{"Hebrew of Israel", no, no, no, "he_IL.UTF-8", no, "he"},
        LinuxCase{"Hindi of India", no, no, no, no, "hi_IN", "hi"},
        LinuxCase{"the override wins over everything", "ja", "de", "fr_FR.UTF-8", no, no, "ja"},
        LinuxCase{"the override works in the C locale", "ar", no, no, no, "C", "ar"},
        LinuxCase{"the override takes a list", "sv:ko", no, no, no, "de_DE.UTF-8", "ko"},
        LinuxCase{"the override takes a tag", "pt-BR", no, no, no, no, "pt_BR"},
        LinuxCase{"the override in English", "en", no, no, no, "de_DE.UTF-8", "en"},
        LinuxCase{"an override with no catalog is passed over", "sv", no, no, no, "fr_FR.UTF-8",
                  "fr"}));

// The preferred list is in the user's order, best first, and may be empty when the system gives no
// answer.
struct WindowsCase {
    const char* what;
    Opt zelquin_language;
    std::vector<std::string> preferred;
    const char* expected;
};

class WindowsChoice : public testing::TestWithParam<WindowsCase> {};

// The same chooser as in the Linux test, reached through the overload for WindowsLanguageWishes.
// The tags here use hyphens, while the expected names use the catalogs' underscores.
TEST_P(WindowsChoice, PicksFromThePreferredUiLanguages) {
    const WindowsCase& c = GetParam();
    EXPECT_EQ(choose_language(WindowsLanguageWishes{c.zelquin_language, c.preferred}, kShipped),
              c.expected)
        << c.what;
}

// Chinese is decided by script as well as region: zh-Hans-SG gets zh_CN although its region is not
// China, while zh-TW and the Hant tags must not. A tag that fits no catalog is skipped, so
// {"zh-Hant-TW", "ko-KR"} gives ko, but an English tag counts as a match, so {"en-GB", "de-DE"}
// gives en.
INSTANTIATE_TEST_SUITE_P(
    PreferredUiLanguages, WindowsChoice,
    testing::Values(
        WindowsCase{"no answer: English", no, {}, "en"},
        WindowsCase{"English (United States)", no, {"en-US"}, "en"},
        WindowsCase{"German", no, {"de-DE"}, "de"}, WindowsCase{"Japanese", no, {"ja-JP"}, "ja"},
        WindowsCase{"Brazilian Portuguese", no, {"pt-BR"}, "pt_BR"},
        WindowsCase{"European Portuguese never gets the Brazilian catalog", no, {"pt-PT"}, "en"},
        WindowsCase{"Arabic of Egypt", no, {"ar-EG"}, "ar"},
        WindowsCase{"Hebrew", no, {"he-IL"}, "he"},
        WindowsCase{"Chinese of China", no, {"zh-CN"}, "zh_CN"},
        WindowsCase{"Simplified script tag", no, {"zh-Hans-CN"}, "zh_CN"},
        WindowsCase{"Simplified script of Singapore", no, {"zh-Hans-SG"}, "zh_CN"},
        WindowsCase{"Traditional of Taiwan: never Simplified", no, {"zh-TW"}, "en"},
        WindowsCase{"Traditional script tag: never Simplified", no, {"zh-Hant-TW"}, "en"},
        WindowsCase{"Traditional of Hong Kong: never Simplified", no, {"zh-Hant-HK"}, "en"},
        WindowsCase{"second choice when the first has no catalog", no, {"sv-SE", "fr-FR"}, "fr"},
        WindowsCase{"English before German stops the search", no, {"en-GB", "de-DE"}, "en"},
        WindowsCase{"Traditional Chinese then Korean", no, {"zh-Hant-TW", "ko-KR"}, "ko"},
        WindowsCase{"the override wins", "ru", {"de-DE"}, "ru"},
        WindowsCase{"an override with no catalog is passed over", "sv", {"es-ES"}, "es"}));

// Catalog names join language and region with an underscore, tags with a hyphen. A name without a
// region comes back as it is.
TEST(LanguageTag, IsTheBcp47FormOfTheCatalogName) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "en"}, {"de", "de"}, {"pt_BR", "pt-BR"}, {"zh_CN", "zh-CN"}, {"ar", "ar"}};
    for (const auto& [code, tag] : cases) EXPECT_EQ(i18n::language_tag(code), tag) << code;
}

TEST(RightToLeft, ArabicAndHebrewAreWrittenRightToLeft) {
    // Persian and Urdu have no shipped catalog but are expected to be recognised, so the answer
    // must not be limited to the languages in kShipped.
    const std::pair<const char*, bool> cases[] = {
        {"ar", true},  {"he", true},     {"fa", true},  {"ur", true},  {"en", false},
        {"de", false}, {"pt_BR", false}, {"ja", false}, {"hi", false}, {"zh_CN", false}};
    for (const auto& [code, rtl] : cases) EXPECT_EQ(i18n::is_right_to_left(code), rtl) << code;
}

}  // namespace
