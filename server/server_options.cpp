#include "server/server_options.hpp"

#include <charconv>
#include <optional>

namespace {

std::optional<unsigned long> parse_number(std::string_view text, unsigned long min,
                                          unsigned long max) {
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

// Applies one option with its value; returns the error text or nothing.
std::optional<std::string> apply_option(ServerOptions& options, std::string_view name,
                                        std::string_view value) {
    const std::string quoted = "'" + std::string(value) + "'";
    if (name == "--listen") {
        const auto address = net::parse_socket_address(value);
        if (!address) return "--listen wants ADDRESS:PORT with a numeric address, not " + quoted;
        options.listen_text = std::string(value);
        options.listen_address = *address;
    } else if (name == "--db") {
        if (value.empty()) return std::string("--db wants a path or a postgresql:// URI");
        options.db_path = std::string(value);
    } else if (name == "--cert") {
        options.cert_path = std::string(value);
    } else if (name == "--key") {
        options.key_path = std::string(value);
    } else if (name == "--hash-cost") {
        const auto cost = parse_hash_cost(value);
        if (!cost) return "--hash-cost wants interactive, moderate or min, not " + quoted;
        options.hash_cost = *cost;
    } else if (name == "--timeout-ms") {
        const auto ms = parse_number(value, 1, 600'000);
        if (!ms) return "--timeout-ms wants a number from 1 to 600000, not " + quoted;
        options.timeout = std::chrono::milliseconds(*ms);
    } else if (name == "--workers") {
        const auto n = parse_number(value, 1, 256);
        if (!n) return "--workers wants a number from 1 to 256, not " + quoted;
        options.workers = static_cast<unsigned>(*n);
    } else if (name == "--queue") {
        const auto n = parse_number(value, 1, 4096);
        if (!n) return "--queue wants a number from 1 to 4096, not " + quoted;
        options.queue = static_cast<unsigned>(*n);
    } else {
        return "unknown option '" + std::string(name) + "'";
    }
    return std::nullopt;
}

bool is_option(std::string_view name) {
    for (const auto known : {"--listen", "--db", "--cert", "--key", "--hash-cost", "--timeout-ms",
                             "--workers", "--queue"})
        if (name == known) return true;
    return false;
}

CommandLine error(std::string text) {
    CommandLine result;
    result.action = CommandLine::Action::Error;
    result.error = std::move(text);
    return result;
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    CommandLine result;
    result.options.listen_address = *net::parse_socket_address(result.options.listen_text);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (!argument.starts_with("--"))
            return error("unexpected argument '" + std::string(argument) + "'");
        std::string_view name = argument;
        std::string_view value;
        if (const auto equals = argument.find('='); equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else {
            if (!is_option(name)) return error("unknown option '" + std::string(name) + "'");
            if (i + 1 == arguments.size()) return error(std::string(name) + " wants a value");
            value = arguments[++i];
        }
        if (auto problem = apply_option(result.options, name, value)) return error(*problem);
    }
    if (result.options.cert_path.empty()) return error("--cert is required");
    if (result.options.key_path.empty()) return error("--key is required");
    result.action = CommandLine::Action::Run;
    return result;
}

std::string usage_text() {
    return R"(Usage: zelquin-account-server --cert PATH --key PATH [options]

The Zelquin account server: creates accounts and changes passwords for the
launcher over TLS (one request and one reply per connection).

  --listen ADDR:PORT      numeric address to listen on, IPv6 in brackets
                          (default 127.0.0.1:6678; port 0 picks a free port)
  --db PATH|URI           SQLite database of the accounts (default accounts.db),
                          or postgresql://USER@HOST:PORT/DATABASE to share one
                          PostgreSQL database between several servers (the
                          password goes in ~/.pgpass or PGPASSFILE, never here)
  --cert PATH             the server's certificate, PEM (with chain) or DER
  --key PATH              the certificate's private key, PEM or DER
  --hash-cost COST        Argon2id cost: interactive (default), moderate, or
                          min (for tests only)
  --timeout-ms N          time a client has for the handshake and its request,
                          and again for the reply (default 10000)
  --workers N             connections served at once (default 16)
  --queue N               accepted connections that may wait (default 64);
                          beyond that, new connections are closed at once
  --help                  show this text

Logs one line per request on stderr: kind, outcome and peer address.
SIGINT or SIGTERM stops accepting, finishes the requests in progress and exits 0.
)";
}
