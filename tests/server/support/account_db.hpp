#pragma once
// Reads a server's accounts database directly, as an operator would.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace server {

// User name -> stored password hash; nothing when the database cannot be read.
std::optional<std::map<std::string, std::string>> read_accounts(const std::filesystem::path& db);
// The same from a store location as the server's --db takes it: a SQLite
// path or a postgresql:// URI.
std::optional<std::map<std::string, std::string>> read_accounts_at(const std::string& location);
// The database's journal mode ("wal", "delete", ...).
std::string journal_mode(const std::filesystem::path& db);

// The throttling state, as an operator would look at or change it, at a store
// location: the number of attempt rows kept, and every attempt moved
// `ms` milliseconds into the past (as if that much time had gone by).
std::optional<long> count_attempt_rows(const std::string& location);
bool age_attempts(const std::string& location, long ms);

}  // namespace server
