/*
 * Checks the user name and password rules by running tables of texts through the two validators
 * and comparing the message each returns, or its absence. Both tables share one case type and a
 * few multi-byte strings, which tell counting characters from counting bytes. A last test pins the
 * wording of the messages, because the tables compare against the constants and would not notice a
 * changed text.
 */
#include "credentials/credential_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using credentials::PASSWORD_ASCII_MESSAGE;
using credentials::PASSWORD_LENGTH_MESSAGE;
using credentials::USERNAME_CHARACTERS_MESSAGE;
using credentials::USERNAME_LENGTH_MESSAGE;
using credentials::validate_password;
using credentials::validate_username;

namespace {

struct RuleCase {
    const char* description;
    std::string text;
    // No value means that the text is accepted.
    std::optional<std::string_view> expected;
};

// GoogleTest finds this by its name and argument type, and prints the description in place of the
// struct's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.description;
}

const std::string e_acute = "\xC3\xA9";        // U+00E9, two bytes
const std::string e_diaeresis = "\xC3\xAB";    // U+00EB, two bytes
const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes

// A type of its own for each validator keeps the two tables apart, though both hold RuleCase
// values.
class UsernameRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(UsernameRule, GivesTheExpectedMessage) {
    EXPECT_EQ(validate_username(GetParam().text), GetParam().expected);
}

// Lengths 4 and 15 pass, 3 and 16 fail. "ab" with e_acute is four bytes but three characters, so
// it fails on length; "abc" with e_diaeresis is four characters and gets as far as the character
// rule. The NUL case gives its size of 5, or the string would end at "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, UsernameRule,
    ::testing::Values(
        RuleCase{"empty", "", USERNAME_LENGTH_MESSAGE},
        RuleCase{"three letters", "abc", USERNAME_LENGTH_MESSAGE},
        RuleCase{"four letters", "abcd", std::nullopt},
        RuleCase{"fifteen characters", "Abc 123 xyz 789", std::nullopt},
        RuleCase{"sixteen characters", "abcdefghijklmnop", USERNAME_LENGTH_MESSAGE},
        RuleCase{"length is checked before characters", "abcdefghijklmno!",
                 USERNAME_LENGTH_MESSAGE},
        RuleCase{"underscore", "ab_cd", USERNAME_CHARACTERS_MESSAGE},
        RuleCase{"hyphen", "ab-cd", USERNAME_CHARACTERS_MESSAGE},
        RuleCase{"full stop", "ab.cd", USERNAME_CHARACTERS_MESSAGE},
        RuleCase{"tab", "ab\tcd", USERNAME_CHARACTERS_MESSAGE},
        RuleCase{"four spaces", "    ", std::nullopt},
        RuleCase{"leading, trailing and repeated spaces", " a  b ", std::nullopt},
        RuleCase{"digits only", "1234", std::nullopt},
        RuleCase{"four characters in five bytes", "abc" + e_diaeresis, USERNAME_CHARACTERS_MESSAGE},
        RuleCase{"three characters in four bytes", "ab" + e_acute, USERNAME_LENGTH_MESSAGE},
        RuleCase{"fifteen characters in thirty bytes",
                 [] {
                     std::string s;
                     // 15 times two bytes is 30 bytes, which a limit on bytes would turn down for
                     // its length.
                     for (int i = 0; i < 15; ++i) s += e_acute;
                     return s;
                 }(),
                 USERNAME_CHARACTERS_MESSAGE},
        RuleCase{"no-break space",
                 "ab\xC2\xA0"
                 "cd",
                 USERNAME_CHARACTERS_MESSAGE},
        RuleCase{"four-byte character counts once", "abc" + emoji, USERNAME_CHARACTERS_MESSAGE},
        RuleCase{"NUL byte", std::string("ab\0cd", 5), USERNAME_CHARACTERS_MESSAGE}));

class PasswordRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PasswordRule, GivesTheExpectedMessage) {
    EXPECT_EQ(validate_password(GetParam().text), GetParam().expected);
}

// There is no upper limit, and length again comes first: three e_acute are six bytes but too
// short, while four are long enough and fail as non-ASCII.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordRule,
    ::testing::Values(
        RuleCase{"empty", "", PASSWORD_LENGTH_MESSAGE},
        RuleCase{"three characters", "abc", PASSWORD_LENGTH_MESSAGE},
        RuleCase{"four characters", "abcd", std::nullopt},
        RuleCase{"four spaces", "    ", std::nullopt},
        RuleCase{"punctuation and control characters", "a!\x01\x7F", std::nullopt},
        RuleCase{"1000 ASCII characters", std::string(1000, 'x'), std::nullopt},
        RuleCase{"three non-ASCII letters in six bytes", e_acute + e_acute + e_acute,
                 PASSWORD_LENGTH_MESSAGE},
        RuleCase{"four non-ASCII letters", e_acute + e_acute + e_acute + e_acute,
                 PASSWORD_ASCII_MESSAGE},
        RuleCase{"one non-ASCII letter among ASCII", "abcd" + e_acute, PASSWORD_ASCII_MESSAGE},
        RuleCase{"one emoji and two letters", "ab" + emoji, PASSWORD_LENGTH_MESSAGE}));

TEST(CredentialMessages, AreTheFixedTexts) {
    // The forms and the server show these texts as they are.
    EXPECT_EQ(USERNAME_LENGTH_MESSAGE, "Username must be 4-15 characters");
    EXPECT_EQ(USERNAME_CHARACTERS_MESSAGE,
              "Username may contain letters, numbers, and spaces only");
    EXPECT_EQ(PASSWORD_LENGTH_MESSAGE, "Password must be 4+ characters");
    EXPECT_EQ(PASSWORD_ASCII_MESSAGE, "Password must be ASCII");
}

}  // namespace
