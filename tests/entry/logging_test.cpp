// Log records reach the standard error stream only as the filter allows:
// errors alone by default, more when SPDLOG_LEVEL asks for it.
#include "entry/logging.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <sstream>

using entry::init_logging;

namespace {

// The error record has no column because it has to be written in all six cases.
struct FilterCase {
    const char* filter;  // nullptr: unset
    bool warn_written;
    bool debug_written;
};

// The variable is set or cleared before init_logging, which has to find the filter in place. The
// sink collects the records in a string stream, so the test can search them as text.
std::string log_sdl_records(const char* filter) {
    if (filter)
        setenv("SPDLOG_LEVEL", filter, 1);
    else
        unsetenv("SPDLOG_LEVEL");
    std::ostringstream out;
    init_logging(std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
    SDL_LogWarn(SDL_LOG_CATEGORY_VIDEO, "warning-record");
    SDL_LogError(SDL_LOG_CATEGORY_VIDEO, "error-record");
    SDL_LogDebug(SDL_LOG_CATEGORY_VIDEO, "debug-record");
    spdlog::default_logger()->flush();
    // spdlog::get returns a null pointer for an unregistered name, so this needs init_logging to
    // have registered a logger called sdl.
    spdlog::get("sdl")->flush();
    // Cleared so that a filter does not carry over into later tests in the same process.
    unsetenv("SPDLOG_LEVEL");
    return out.str();
}

TEST(Logging, FilterFromTheEnvironmentDecidesWhichSdlRecordsAreWritten) {
    // A bare level applies to every logger, name=level to just one: with zelquin off, the SDL
    // warning still appears.
    const FilterCase cases[] = {
        {nullptr, false, false}, {"warn", true, false},     {"error", false, false},
        {"debug", true, true},   {"sdl=debug", true, true}, {"sdl=warn,zelquin=off", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter ? c.filter : "(unset)");
        const std::string written = log_sdl_records(c.filter);
        EXPECT_NE(written.find("error-record"), std::string::npos) << written;
        EXPECT_EQ(written.find("warning-record") != std::string::npos, c.warn_written) << written;
        EXPECT_EQ(written.find("debug-record") != std::string::npos, c.debug_written) << written;
    }
}

}  // namespace
