#pragma once
// The server's log on stderr through spdlog: one line per event, with a UTC
// timestamp and the level. Request lines hold the kind, the outcome and the
// peer address, never a name or password. SPDLOG_LEVEL filters (default:
// info, so every request is logged).
#include <string_view>

namespace server::log {

// Sets up the logger; call once before the first line.
void init_server_log();

void log_line(std::string_view text);   // level info
void log_error(std::string_view text);  // level error
void log_request(std::string_view kind, std::string_view outcome, std::string_view peer);

}  // namespace server::log
