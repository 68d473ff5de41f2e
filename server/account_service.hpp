#pragma once
// Decides account requests: checks the credential rules again (the server
// never trusts its client), then creates the account or changes its password.
#include <string_view>

#include "protocol/protocol.hpp"
#include "server/account_store.hpp"
#include "server/password_hasher.hpp"

inline constexpr std::string_view ACCOUNT_CREATED_MESSAGE = "Account created";
inline constexpr std::string_view PASSWORD_CHANGED_MESSAGE = "Password changed";
inline constexpr std::string_view USERNAME_TAKEN_MESSAGE = "Username already taken";
inline constexpr std::string_view INVALID_CREDENTIALS_MESSAGE = "Invalid username or password";
inline constexpr std::string_view INVALID_REQUEST_MESSAGE = "Invalid request";
inline constexpr std::string_view REQUEST_TOO_LARGE_MESSAGE = "Request too large";
inline constexpr std::string_view SERVER_ERROR_MESSAGE = "Server error, please try again later";

struct ServiceReply {
    bool success = false;
    std::string_view message;  // for the player
    std::string_view outcome;  // for the log: never holds a name or a password
};

class AccountService {
  public:
    AccountService(AccountStore& store, PasswordHasher& hasher) : store_(store), hasher_(hasher) {}

    ServiceReply handle(const protocol::DecodedRequest& request);
    ServiceReply create_account(const protocol::CreateAccountRequest& request);
    ServiceReply change_password(const protocol::ChangePasswordRequest& request);

  private:
    AccountStore& store_;
    PasswordHasher& hasher_;
};
