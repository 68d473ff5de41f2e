/*
 * Sends the server's log lines through spdlog's default logger, which init_server_log replaces
 * with one that writes to stderr.
 */
#include "server/log/request_log.hpp"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace server::log {

void init_server_log() {
    auto logger = spdlog::stderr_logger_mt("zelquin-account-server");
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %l %v", spdlog::pattern_time_type::utc);
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::info);
    // Read after the info default is set, so the environment's level wins; in the opposite order
    // the default would overwrite it.
    spdlog::cfg::load_env_levels();
}

void log_line(std::string_view text) {
    spdlog::info("{}", text);
}

void log_error(std::string_view text) {
    spdlog::error("{}", text);
}

void log_request(std::string_view kind, std::string_view outcome, std::string_view peer) {
    spdlog::info("request kind={} outcome={} peer={}", kind, outcome, peer);
}

}  // namespace server::log
