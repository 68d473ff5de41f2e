#pragma once
// The server's log on stderr: one line per event, each written with a single
// write so that lines from several workers never interleave. Request lines
// hold the kind, the outcome and the peer address, never a name or password.
#include <string_view>

void log_line(std::string_view text);
void log_request(std::string_view kind, std::string_view outcome, std::string_view peer);
