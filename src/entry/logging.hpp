#pragma once
// Logging to the standard error stream, configured from the environment:
// SPDLOG_LEVEL holds the filter (spdlog's syntax, e.g. "warn" or
// "info,sdl=debug"; default: errors only) and ZELQUIN_LOG_STYLE the colour
// style ("auto", "always" or "never"; anything else counts as "auto").
// Records from SDL are routed into the logger named "sdl".
#include <spdlog/common.h>

namespace entry {

// `sink` replaces the standard error stream (tests capture records with it).
void init_logging(spdlog::sink_ptr sink = nullptr);

}  // namespace entry
