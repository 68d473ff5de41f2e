#pragma once
// What the server's command lines share (CLI11): value checks, the options of
// a name's lock, and CLI11's errors said the way this program says them.
#include <CLI/CLI.hpp>
#include <string>

#include "server/service/throttle.hpp"

namespace server {

std::string in_quotes(const std::string& value);

// A decimal number in [min, max], nothing else (no sign, exponent or spaces).
// CLI11 names the option in front of the returned text.
CLI::Validator number_from(unsigned long min, unsigned long max);
// interactive, moderate or min.
CLI::Validator hash_cost_check();
// ADDRESS:PORT with a numeric address, IPv6 in brackets.
CLI::Validator socket_address_check();

// --lock-after-failures, --failure-window-s, --first-lock-s, --longest-lock-s:
// bound to `limits` by add(), the seconds copied in by apply() after parsing.
struct LockOptions {
    unsigned long failure_window_s = 900;
    unsigned long first_lock_s = 15;
    unsigned long longest_lock_s = 900;

    void add(CLI::App& app, service::ThrottleLimits& limits);
    void apply(service::ThrottleLimits& limits) const;
};

std::string describe(const CLI::ParseError& error);

}  // namespace server
