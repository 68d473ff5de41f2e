#pragma once
// The shared accounts database: PostgreSQL through libpq, for several server
// processes that serve one community. Uniqueness of names is enforced by the
// database's own index, so every server sees every other's accounts at once.
// Every change is committed before the call returns.
#include <memory>
#include <string>

#include "server/store/account_store.hpp"
#include "server/store/postgres/postgres_pool.hpp"

namespace server::store::postgres {

class PostgresAccountStore final : public AccountStore {
  public:
    // Connects to `uri` (a postgresql:// URI without a password), creates or
    // migrates the schema. Nothing, with `error` set, on failure.
    static std::unique_ptr<PostgresAccountStore> open(const std::string& uri, std::string& error);

    Status find_name(std::string_view username) override;
    Status insert(std::string_view username, std::string_view password_hash) override;
    Lookup find(std::string_view username) override;
    Status replace_hash(std::int64_t id, std::string_view expected_hash,
                        std::string_view new_hash) override;
    AttemptCheck try_attempt(const AttemptWindow& window,
                             const std::function<bool(const Attempts&)>& admit) override;
    Status clear_attempts(AttemptKind kind, std::string_view key) override;

  private:
    explicit PostgresAccountStore(const std::string& uri);

    PostgresPool pool_;
};

}  // namespace server::store::postgres
