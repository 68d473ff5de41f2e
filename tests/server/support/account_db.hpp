#pragma once
// Reads a server's accounts database directly, as an operator would.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// User name -> stored password hash; nothing when the database cannot be read.
std::optional<std::map<std::string, std::string>> read_accounts(const std::filesystem::path& db);
// The database's journal mode ("wal", "delete", ...).
std::string journal_mode(const std::filesystem::path& db);
