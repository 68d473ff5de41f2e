#pragma once
// Decides account requests: checks the credential rules again (the server
// never trusts its client), then creates the account or changes its password.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/protocol.hpp"
#include "server/service/password_hasher.hpp"
#include "server/service/throttle.hpp"
#include "server/store/account_store.hpp"

namespace server::service {

inline constexpr std::string_view ACCOUNT_CREATED_MESSAGE = "Account created";
inline constexpr std::string_view PASSWORD_CHANGED_MESSAGE = "Password changed";
inline constexpr std::string_view USERNAME_TAKEN_MESSAGE = "Username already taken";
inline constexpr std::string_view INVALID_CREDENTIALS_MESSAGE = "Invalid username or password";
inline constexpr std::string_view INVALID_REQUEST_MESSAGE = "Invalid request";
inline constexpr std::string_view REQUEST_TOO_LARGE_MESSAGE = "Request too large";
inline constexpr std::string_view SERVER_ERROR_MESSAGE = "Server error, please try again later";
inline constexpr std::string_view PASSWORD_TOO_LONG_MESSAGE =
    "Password must be at most 1024 characters";
inline constexpr std::string_view TOO_MANY_ATTEMPTS_MESSAGE =
    "Too many attempts, please try again later";
inline constexpr std::string_view USERNAME_SPACES_MESSAGE =
    "Username may not begin or end with a space or hold two spaces in a row";

// The server's own limits on top of the shared credential rules. Passwords
// are ASCII once the rules pass, so bytes and characters are the same.
inline constexpr std::size_t MAX_PASSWORD_BYTES = 1024;
// Accounts made before that limit may hold passwords up to what the old
// 4096-byte request bound let through; they must still be able to change them.
inline constexpr std::size_t MAX_OLD_PASSWORD_BYTES = 4096 - 16 - 4;
inline constexpr std::size_t MAX_USERNAME_BYTES = 15;  // ASCII once the rules pass

// The server-only rule for new names: names that differ only in spaces at
// their ends or in runs of spaces look the same to players.
std::optional<std::string_view> check_username_spacing(std::string_view username);

// The log's outcome for a request refused because its address is over its
// limit.
inline constexpr std::string_view THROTTLED_ADDRESS_OUTCOME = "throttled-address";

struct ServiceReply {
    bool success = false;
    std::string_view message;  // for the player
    std::string_view outcome;  // for the log: never holds a name or a password
};

class AccountService {
  public:
    // Makes the stand-in hash that unknown names are verified against (one
    // hash at the configured cost).
    AccountService(store::AccountStore& store, PasswordHasher& hasher, Throttle& throttle);

    // `client_address` is the peer's address without its port: the key of
    // the per-address request limit.
    ServiceReply handle(const protocol::DecodedRequest& request, std::string_view client_address);
    ServiceReply create_account(const protocol::CreateAccountRequest& request);
    ServiceReply change_password(const protocol::ChangePasswordRequest& request);

  private:
    store::AccountStore& store_;
    PasswordHasher& hasher_;
    Throttle& throttle_;
    // An unknown name costs one verification too, so that the time of the
    // answer does not tell which names exist.
    std::string stand_in_hash_;
};

}  // namespace server::service
