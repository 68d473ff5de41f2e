#pragma once
// What an operator does for a player: look accounts up, set a forgotten
// password, delete an account, lift a lock. Names are matched as the service
// matches them (ASCII letters in any case); a password set here is held to
// the same rules as one a player chooses, and its hash is never shown.
#include <optional>
#include <string>
#include <string_view>

#include "server/service/password_hasher.hpp"
#include "server/service/throttle.hpp"
#include "server/store/account_store.hpp"

namespace server::service {

class AccountCare {
  public:
    using AccountStore = store::AccountStore;
    using Status = AccountStore::Status;

    AccountCare(AccountStore& store, PasswordHasher& hasher, Throttle& throttle)
        : store_(store), hasher_(hasher), throttle_(throttle) {}

    AccountStore::Listing list(std::string_view prefix) { return store_.list(prefix); }

    struct Account {
        Status status = Status::Failed;  // Done, Missing or Failed
        AccountStore::AccountRecord record;
        Throttle::NameLock lock;
    };
    Account show(std::string_view username);

    struct PasswordChange {
        // Why the rules refuse the password; nothing was changed then.
        std::optional<std::string_view> refusal;
        Status status = Status::Failed;  // otherwise Done, Missing or Failed
    };
    // Sets the password whatever it was, and lifts the name's lock: the
    // player's next request with it is served.
    PasswordChange set_password(std::string_view username, std::string_view password);
    // Deletes the account and its failures: Done, Missing or Failed.
    Status remove(std::string_view username);
    // Forgets the account's failures: Done, Missing or Failed.
    Status unlock(std::string_view username);

  private:
    AccountStore& store_;
    PasswordHasher& hasher_;
    Throttle& throttle_;
};

}  // namespace server::service
