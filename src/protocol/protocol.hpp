#pragma once
// The account protocol's records and their framing. A record is its fields in
// order: a text is an unsigned 64-bit little-endian byte count and its UTF-8
// bytes; a flag is one byte, 0 or 1. A frame is a 4-byte big-endian length
// followed by the record.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

using Bytes = std::vector<unsigned char>;

struct AccountResponse {
    bool success = false;
    std::string message;
};

Bytes encode_create_account_request(std::string_view username, std::string_view password);
Bytes encode_change_password_request(std::string_view username, std::string_view old_password,
                                     std::string_view new_password);
std::optional<AccountResponse> decode_account_response(std::span<const unsigned char> record);

// The server's side of the same records.
Bytes encode_account_response(bool success, std::string_view message);

// The 4-byte big-endian length prefix of a record of `record_size` bytes.
std::array<unsigned char, 4> frame_prefix(std::uint32_t record_size);
std::uint32_t parse_frame_prefix(std::span<const unsigned char, 4> prefix);

// A request as the server reads it. The two requests carry no tag: they differ
// only in shape, two texts for a new account and three for a password change.
struct CreateAccountRequest {
    std::string username;
    std::string password;
};
struct ChangePasswordRequest {
    std::string username;
    std::string old_password;
    std::string new_password;
};
struct DecodedRequest {
    enum class Kind { CreateAccount, ChangePassword } kind;
    CreateAccountRequest create;
    ChangePasswordRequest change;
};
// Fails unless the record is exactly two or three well-formed UTF-8 texts.
std::optional<DecodedRequest> decode_account_request(std::span<const unsigned char> record);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace protocol
