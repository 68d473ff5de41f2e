/*
 * Builds each line whole in memory, as UTC timestamp, space, text and newline, before handing it
 * to write; log_request only formats its fields and goes through log_line.
 */
#include "server/request_log.hpp"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace {

std::string utc_timestamp() {
    const std::time_t now = std::time(nullptr);
    // gmtime_r fills this local struct, so threads that log at once share no static buffer.
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

void write_all(const std::string& line) {
    std::size_t written = 0;
    while (written < line.size()) {
        // A write may accept only part of the line, so each pass goes on from the first unwritten
        // byte.
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to log to: the server goes on without it
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

void log_line(std::string_view text) {
    std::string line = utc_timestamp();
    line += ' ';
    line += text;
    line += '\n';
    write_all(line);
}

void log_request(std::string_view kind, std::string_view outcome, std::string_view peer) {
    std::string text = "request kind=";
    text += kind;
    text += " outcome=";
    text += outcome;
    text += " peer=";
    text += peer;
    log_line(text);
}
