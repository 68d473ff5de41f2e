#pragma once
// The accounts database as the service sees it: one record per account with
// its user name (unique, compared without regard to ASCII case) and the
// Argon2id hash of its password. Every method may be called from any worker
// thread at any time; an implementation does its own locking. A failure of
// the database is a value (Status::Failed), never an exception.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace server::store {

class AccountStore {
  public:
    virtual ~AccountStore() = default;
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    enum class Status { Done, Taken, Missing, Stale, Failed };

    struct Account {
        std::int64_t id = 0;
        std::string password_hash;
    };
    struct Lookup {
        Status status = Status::Failed;  // Done, Missing or Failed
        Account account;
    };

    // Whether a name is in use, in any case; Done, Missing or Failed.
    virtual Status find_name(std::string_view username) = 0;
    // Done, or Taken when the name is in use in any case. Done means the
    // account is durably stored.
    virtual Status insert(std::string_view username, std::string_view password_hash) = 0;
    virtual Lookup find(std::string_view username) = 0;
    // Replaces the hash only while it still is `expected_hash`: Done, or Stale
    // when another change came first.
    virtual Status replace_hash(std::int64_t id, std::string_view expected_hash,
                                std::string_view new_hash) = 0;

    // The throttling state: attempts with their times (milliseconds since the
    // Unix epoch, so that a restarted server and the other servers on the
    // same database read the same times), per key of a kind. The keys are
    // opaque here: the caller folds names and addresses as it compares them.
    enum class AttemptKind { Account = 1, Address = 2 };
    struct Attempts {
        std::int64_t count = 0;      // attempts at or after the window's start
        std::int64_t latest_ms = 0;  // the newest of them; 0 when there are none
    };
    struct AttemptWindow {
        AttemptKind kind = AttemptKind::Account;
        std::string_view key;
        std::int64_t now_ms = 0;
        std::int64_t start_ms = 0;  // attempts before this no longer count
    };
    struct AttemptCheck {
        Status status = Status::Failed;  // Done or Failed
        Attempts before;                 // what `admit` was shown
        bool recorded = false;           // whether one more attempt was recorded
    };
    // Counts the key's attempts in the window and, when `admit` accepts that
    // count, records one more at `now_ms`: one step that no other caller on
    // the same key comes between, in this process or in another server on
    // the same database. Attempts of the kind from before the window are
    // forgotten on the way, so the state stays as small as the windows.
    virtual AttemptCheck try_attempt(const AttemptWindow& window,
                                     const std::function<bool(const Attempts&)>& admit) = 0;
    // Forgets every attempt of a key; Done or Failed.
    virtual Status clear_attempts(AttemptKind kind, std::string_view key) = 0;

  protected:
    AccountStore() = default;
};

}  // namespace server::store
