#pragma once
// Host names to socket addresses through the system's resolver, and a wait
// for it that ends by a deadline.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/deadline.hpp"
#include "net/socket_address.hpp"

namespace net {

using AddressList = std::vector<SocketAddress>;
// Blocks until it has the host's addresses with `port`, or nothing.
using HostResolver =
    std::function<std::optional<AddressList>(const std::string& host, std::uint16_t port)>;

// The system resolver (getaddrinfo), asked for stream sockets of any family:
// every IPv4 and IPv6 address it returns, in its order, with `port`; other
// families are skipped. Nothing on a resolver error.
std::optional<AddressList> resolve_host(const std::string& host, std::uint16_t port);

struct PendingAnswer;

// A lookup running on a helper thread, started by start_host_lookup.
class PendingLookup {
  public:
    explicit PendingLookup(std::shared_ptr<PendingAnswer> answer);
    // The resolver's answer, waited for until `deadline` at most. Nothing when
    // it failed or has not come by then (it then finishes on its helper and
    // is dropped). Once only.
    std::optional<AddressList> wait_until(const Deadline& deadline);

  private:
    std::shared_ptr<PendingAnswer> answer_;
};

// Starts `resolver` on a helper thread and returns at once, so that the
// caller can do other work while the lookup runs. Nothing when no thread can
// be started.
std::optional<PendingLookup> start_host_lookup(const std::string& host, std::uint16_t port,
                                               HostResolver resolver = resolve_host);

// Runs `resolver` on a helper thread and waits for its answer until
// `deadline`. Nothing when it fails, when the deadline passes first, or when
// no thread can be started. A resolver that answers late finishes on its
// helper and its answer is dropped: the two sides share only a small state
// that the last of them releases. Helpers are kept a few seconds for the
// next lookup; a lookup never waits behind another one.
std::optional<AddressList> resolve_host_until(const std::string& host, std::uint16_t port,
                                              const Deadline& deadline,
                                              HostResolver resolver = resolve_host);

}  // namespace net
