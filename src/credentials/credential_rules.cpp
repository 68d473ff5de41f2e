#include "credentials/credential_rules.hpp"

#include <algorithm>
#include <cstddef>

namespace credentials {
namespace {

bool is_ascii(unsigned char byte) {
    return byte < 0x80;
}

// Counts code points by counting the bytes that start one: every byte except
// the UTF-8 continuation bytes 10xxxxxx. A text that is not valid UTF-8 still
// breaks one of the rules below, since each of them refuses non-ASCII bytes.
std::size_t count_characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool is_username_character(unsigned char byte) {
    return byte == ' ' || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

}  // namespace

std::optional<std::string_view> validate_username(std::string_view username) {
    const std::size_t length = count_characters(username);
    if (length < 4 || length > 15) return USERNAME_LENGTH_MESSAGE;
    for (const char c : username) {
        if (!is_username_character(static_cast<unsigned char>(c)))
            return USERNAME_CHARACTERS_MESSAGE;
    }
    return std::nullopt;
}

std::optional<std::string_view> validate_password(std::string_view password) {
    if (count_characters(password) < 4) return PASSWORD_LENGTH_MESSAGE;
    for (const char c : password) {
        if (!is_ascii(static_cast<unsigned char>(c))) return PASSWORD_ASCII_MESSAGE;
    }
    return std::nullopt;
}

}  // namespace credentials
