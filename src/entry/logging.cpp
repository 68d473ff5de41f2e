/*
 * Builds two spdlog loggers over one shared sink, one as the program's default and one fed by
 * SDL's log callback, so a single filter governs both.
 */
#include "entry/logging.hpp"

#include <SDL.h>
#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <string_view>

namespace entry {
namespace {

spdlog::color_mode colour_mode_from_environment() {
    const char* style = std::getenv("ZELQUIN_LOG_STYLE");
    // A null pointer must not reach the string_view; the match is case-sensitive, so "Always" ends
    // up automatic.
    const std::string_view s = style ? style : "auto";
    if (s == "always") return spdlog::color_mode::always;
    if (s == "never") return spdlog::color_mode::never;
    return spdlog::color_mode::automatic;
}

spdlog::level::level_enum level_of(SDL_LogPriority priority) {
    switch (priority) {
        case SDL_LOG_PRIORITY_VERBOSE:
            return spdlog::level::trace;
        case SDL_LOG_PRIORITY_DEBUG:
            return spdlog::level::debug;
        case SDL_LOG_PRIORITY_INFO:
            return spdlog::level::info;
        case SDL_LOG_PRIORITY_WARN:
            return spdlog::level::warn;
        case SDL_LOG_PRIORITY_ERROR:
            return spdlog::level::err;
        // Takes SDL's critical priority and any value not listed above.
        default:
            return spdlog::level::critical;
    }
}

void sdl_log_to_spdlog(void* logger, int, SDL_LogPriority priority, const char* message) {
    // The message goes in as an argument, so braces in SDL's text are not parsed as a format.
    static_cast<spdlog::logger*>(logger)->log(level_of(priority), "{}", message);
}

}  // namespace

void init_logging(spdlog::sink_ptr sink) {
    if (!sink)
        sink =
            std::make_shared<spdlog::sinks::stderr_color_sink_mt>(colour_mode_from_environment());
    // Registering a name twice throws, so a repeated call must first empty the registry.
    spdlog::drop_all();
    auto main_logger = std::make_shared<spdlog::logger>("zelquin", sink);
    auto sdl_logger = std::make_shared<spdlog::logger>("sdl", sink);
    spdlog::set_default_logger(main_logger);
    spdlog::register_logger(sdl_logger);
    spdlog::set_level(spdlog::level::err);  // without a filter, only errors
    // Must follow set_level, which would overwrite the levels read from the environment.
    spdlog::cfg::load_env_levels();

    // SDL hands every record over and the filter above decides.
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    // SDL keeps a bare pointer; the registry's share keeps the logger alive after this returns.
    SDL_LogSetOutputFunction(sdl_log_to_spdlog, sdl_logger.get());
}

}  // namespace entry
