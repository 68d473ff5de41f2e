// The gettext binding with real compiled catalogs (tests/i18n/catalogs,
// compiled by the build into a locale folder): the process's locale stays
// "C" as the launcher's does, so these also show that the catalogs are read
// without any generated locale.
#include "i18n/translate.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The build supplies this path as a macro. It has to point at the folder with the compiled test
// catalogs.
const std::filesystem::path kLocale = ZELQUIN_TEST_LOCALE_DIR;

// The chosen language outlives the call and is shared by tr, trn and current_language, so each
// test that translates starts with its own start_translations.
TEST(Translate, EnglishHandsBackTheTextItself) {
    i18n::start_translations(kLocale, "en");
    const char* text = "Connecting to server...";
    EXPECT_EQ(i18n::tr(text), text);  // the very bytes, not a copy
    EXPECT_STREQ(i18n::trn("%d player online", "%d players online", 1), "%d player online");
    // English uses the singular for exactly 1, so zero takes the plural.
    EXPECT_STREQ(i18n::trn("%d player online", "%d players online", 0), "%d players online");
    EXPECT_EQ(i18n::current_language().tag, "en");
    EXPECT_FALSE(i18n::current_language().right_to_left);
}

// A msgid without a translation is expected back unchanged, so in those rows msgid and expected
// are equal.
struct Translation {
    const char* language;
    const char* msgid;
    const char* expected;
};

class TranslatesFromTheCatalog : public testing::TestWithParam<Translation> {};

TEST_P(TranslatesFromTheCatalog, InTheCLocale) {
    const Translation& t = GetParam();
    i18n::start_translations(kLocale, t.language);
    EXPECT_STREQ(i18n::tr(t.msgid), t.expected) << t.language << ": " << t.msgid;
}

// The last row repeats the first after two Japanese ones. Run in order in one process, it shows
// that German returns after a switch and that no Japanese text is left behind.
INSTANTIATE_TEST_SUITE_P(
    Catalogs, TranslatesFromTheCatalog,
    testing::Values(Translation{"de", "Welcome to", "Willkommen bei"},
                    Translation{"de", "Connecting to server...",
                                "Verbindung zum Server wird hergestellt \u2026"},
                    Translation{"de", "Not in the catalog", "Not in the catalog"},
                    Translation{"ja", "Welcome to", "\u3088\u3046\u3053\u305D"},
                    Translation{"ja", "Connecting to server...", "Connecting to server..."},
                    Translation{"de", "Welcome to", "Willkommen bei"}));

struct Plural {
    const char* language;
    unsigned long n;
    const char* expected;
};

class PluralForms : public testing::TestWithParam<Plural> {};

// trn only picks the form. The %d is still in the result, so the expected texts contain it too.
TEST_P(PluralForms, FollowTheLanguagesRule) {
    const Plural& p = GetParam();
    i18n::start_translations(kLocale, p.language);
    EXPECT_STREQ(i18n::trn("%d player online", "%d players online", p.n), p.expected)
        << p.language << " n=" << p.n;
}

// German separates 1 from all the other counts tested, including 0. Japanese has a single form, so
// 1 and 7 give the same text.
INSTANTIATE_TEST_SUITE_P(
    Catalogs, PluralForms,
    testing::Values(Plural{"de", 1, "%d Spieler online"}, Plural{"de", 0, "%d Spieler sind online"},
                    Plural{"de", 2, "%d Spieler sind online"},
                    Plural{"ja", 1, "%d \u4EBA\u304C\u30AA\u30F3\u30E9\u30A4\u30F3"},
                    Plural{"ja", 7, "%d \u4EBA\u304C\u30AA\u30F3\u30E9\u30A4\u30F3"}));

TEST(Catalogs, ListsTheLanguagesWithACompiledCatalog) {
    // The build also makes an empty folder that holds no catalog.
    EXPECT_EQ(i18n::catalogs_in(kLocale), (std::vector<std::string>{"de", "ja"}));
    // A folder that does not exist gives an empty list instead of an error.
    EXPECT_TRUE(i18n::catalogs_in(kLocale / "nowhere").empty());
}

// The choice from the environment, as the launcher makes it at start.
TEST(Catalogs, TheDesktopsChoiceFromTheEnvironment) {
    // A null zelquin_language means the override is unset for that case.
    struct Case {
        const char* zelquin_language;
        const char* lc_all;
        const char* expected;
        const char* expected_text;
    };
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", "de", "Willkommen bei"},
        {nullptr, "ja_JP.UTF-8", "ja", "\u3088\u3046\u3053\u305D"},
        {nullptr, "fr_FR.UTF-8", "en", "Welcome to"},  // no French catalog here
        {"ja", "de_DE.UTF-8", "ja", "\u3088\u3046\u3053\u305D"},
    };
    for (const Case& c : cases) {
        if (c.zelquin_language)
            setenv("ZELQUIN_LANGUAGE", c.zelquin_language, 1);
        else
            unsetenv("ZELQUIN_LANGUAGE");
        // LC_ALL outranks LC_MESSAGES and LANG, so whatever the machine has in those two cannot
        // change the result. LANGUAGE would come before it and is therefore removed.
        setenv("LC_ALL", c.lc_all, 1);
        unsetenv("LANGUAGE");
        // Without a language argument the choice comes from the environment and the catalogs in
        // the folder, which is why fr_FR ends in English here.
        i18n::start_translations(kLocale);
        EXPECT_EQ(i18n::current_language().code, c.expected) << c.lc_all;
        EXPECT_STREQ(i18n::tr("Welcome to"), c.expected_text) << c.lc_all;
    }
    unsetenv("ZELQUIN_LANGUAGE");
    unsetenv("LC_ALL");
}

// The value replaces %s wherever the translator put it. Text without a placeholder comes back
// unchanged and the value is dropped.
TEST(Filled, PutsTheValueWhereTheTranslationWantsIt) {
    EXPECT_EQ(i18n::filled("Error: %s", "no window"), "Error: no window");
    EXPECT_EQ(i18n::filled("%s \u2014 Fehler", "kein Fenster"), "kein Fenster \u2014 Fehler");
    EXPECT_EQ(i18n::filled("no placeholder", "x"), "no placeholder");
}

}  // namespace
