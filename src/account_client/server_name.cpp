/*
 * Sorts a host text into DNS name or IP address literal and turns everything else away. The DNS
 * rules are tried first and inet_pton second; the order is harmless because an IPv4 literal ends
 * in an all-digit label and an IPv6 literal contains colons, and the DNS rules refuse both.
 */
#include "account_client/server_name.hpp"

#include <algorithm>
#include <cstddef>

#include "net/system_sockets.hpp"

namespace account_client {
namespace {

bool is_label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool is_valid_label(std::string_view label) {
    return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
           std::all_of(label.begin(), label.end(), is_label_char);
}

bool is_all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_ip_address_literal(const std::string& text) {
    // Sixteen bytes fit an IPv6 address, the larger of the two forms; only the parse result is
    // used.
    unsigned char address[16];
    return inet_pton(AF_INET, text.c_str(), address) == 1 ||
           inet_pton(AF_INET6, text.c_str(), address) == 1;
}

}  // namespace

bool is_valid_dns_name(std::string_view name) {
    // Only one dot goes: "a.." becomes "a.", whose empty last label then fails.
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name.empty() || name.size() > 253) return false;
    std::string_view last_label;
    while (true) {
        const std::size_t dot = name.find('.');
        const std::string_view label = name.substr(0, dot);
        if (!is_valid_label(label)) return false;
        last_label = label;
        if (dot == std::string_view::npos) break;
        name.remove_prefix(dot + 1);
    }
    return !is_all_digits(last_label);
}

std::optional<ServerName> parse_server_name(std::string_view host) {
    if (is_valid_dns_name(host)) {
        // "accounts.example.org." and "accounts.example.org" are the same
        // name, but certificates carry it without the dot, and SNI must not
        // have one: the dot stays only in what the resolver is asked.
        if (host.back() == '.') host.remove_suffix(1);
        return ServerName{ServerName::Kind::DnsName, std::string(host)};
    }
    std::string text(host);
    // inet_pton stops at the first NUL, so without this check a literal followed by NUL and more
    // text would pass.
    if (text.find('\0') == std::string::npos && is_ip_address_literal(text))
        return ServerName{ServerName::Kind::IpAddress, std::move(text)};
    return std::nullopt;
}

}  // namespace account_client
