/*
 * Supplies CLI11 validators, the options for a name's lock, and short error texts. A validator
 * accepts a value by returning an empty string and otherwise returns a complaint that quotes the
 * value. LockOptions works in two steps around the parse: add() binds the variables before it, and
 * apply() turns the seconds into durations after it.
 */
#include "server/cli_checks.hpp"

#include <charconv>
#include <optional>

#include "net/socket_address.hpp"
#include "server/service/password_hasher.hpp"

namespace server {

using service::parse_hash_cost;
using service::ThrottleLimits;

namespace {

std::optional<unsigned long> parse_number(std::string_view text, unsigned long min,
                                          unsigned long max) {
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, so "15s" fails although 15 was read. A number too
    // large for unsigned long sets ec instead of wrapping round.
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

}  // namespace

std::string in_quotes(const std::string& value) {
    return "'" + value + "'";
}

CLI::Validator number_from(unsigned long min, unsigned long max) {
    return CLI::Validator(
        [min, max](std::string& value) -> std::string {
            // Tests whether a number was found, not its value, so 0 passes where min is 0.
            if (parse_number(value, min, max)) return {};
            return "wants a number from " + std::to_string(min) + " to " + std::to_string(max) +
                   ", not " + in_quotes(value);
        },
        "");
}

CLI::Validator socket_address_check() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (net::parse_socket_address(value)) return {};
            return "wants ADDRESS:PORT with a numeric address, not " + in_quotes(value);
        },
        "");
}

CLI::Validator hash_cost_check() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (parse_hash_cost(value)) return {};
            return "wants interactive, moderate or min, not " + in_quotes(value);
        },
        "");
}

void LockOptions::add(CLI::App& app, ThrottleLimits& limits) {
    // The count is written straight into `limits`, while the three durations go to members of this
    // object, so both must outlive the parse.
    app.add_option("--lock-after-failures", limits.failures_before_lock,
                   "failed password changes of one name within the\n"
                   "failure window that lock it (default 5; 0: never)")
        ->type_name("N")
        ->check(number_from(0, 1000));
    app.add_option("--failure-window-s", failure_window_s,
                   "how long a failure counts, in seconds (default 900)")
        ->type_name("S")
        ->check(number_from(1, 86'400));
    app.add_option("--first-lock-s", first_lock_s,
                   "the first lock, in seconds (default 15); each\n"
                   "further failure doubles it")
        ->type_name("S")
        ->check(number_from(1, 86'400));
    app.add_option("--longest-lock-s", longest_lock_s, "the longest lock, in seconds (default 900)")
        ->type_name("S")
        ->check(number_from(1, 86'400));
}

void LockOptions::apply(ThrottleLimits& limits) const {
    // Sets the durations even when their options were not given, so the defaults of LockOptions
    // replace what `limits` held.
    limits.failure_window = std::chrono::seconds(failure_window_s);
    limits.first_lock = std::chrono::seconds(first_lock_s);
    limits.longest_lock = std::chrono::seconds(longest_lock_s);
}

std::string describe(const CLI::ParseError& error) {
    std::string text = error.what();
    if (const auto at = text.find(" is required"); at != std::string::npos)
        return text.substr(0, at) + " is required";
    // Keeps what stands before the first colon: a message that starts with "--db:" becomes "--db
    // wants a value".
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error))
        return text.substr(0, text.find(':')) + " wants a value";
    return text;
}

}  // namespace server
