#pragma once
// The credential rules: each check accepts its text (nothing) or returns the
// one fixed message of the first rule it breaks. A character is one Unicode
// scalar value of the UTF-8 text; the text is never trimmed or normalised.
#include <optional>
#include <string_view>

namespace credentials {

inline constexpr std::string_view USERNAME_LENGTH_MESSAGE = "Username must be 4-15 characters";
inline constexpr std::string_view USERNAME_CHARACTERS_MESSAGE =
    "Username may contain letters, numbers, and spaces only";
inline constexpr std::string_view PASSWORD_LENGTH_MESSAGE = "Password must be 4+ characters";
inline constexpr std::string_view PASSWORD_ASCII_MESSAGE = "Password must be ASCII";

// 4 to 15 characters, each an ASCII letter, an ASCII digit or the space.
std::optional<std::string_view> validate_username(std::string_view username);
// At least 4 characters, all of them ASCII.
std::optional<std::string_view> validate_password(std::string_view password);

}  // namespace credentials
