#include "net/resolver.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "net/sockets.hpp"

namespace net {
namespace {

struct AddrinfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// What the waiting side and the resolving thread share.
struct PendingAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<AddressList> addresses;
};

}  // namespace

std::optional<AddressList> resolve_host(const std::string& host, std::uint16_t port) {
    if (!sockets_ready() || host.find('\0') != std::string::npos) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &raw) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, AddrinfoDeleter> list(raw);

    AddressList addresses;
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        if (auto address = socket_address_with_port(entry->ai_addr, entry->ai_addrlen, port))
            addresses.push_back(*address);
    }
    return addresses;
}

std::optional<AddressList> resolve_host_until(const std::string& host, std::uint16_t port,
                                              const Deadline& deadline, HostResolver resolver) {
    if (deadline.passed()) return std::nullopt;
    auto pending = std::make_shared<PendingAnswer>();
    try {
        std::thread([pending, resolver = std::move(resolver), host, port] {
            auto addresses = resolver(host, port);
            const std::lock_guard lock(pending->mutex);
            pending->addresses = std::move(addresses);
            pending->done = true;
            pending->answered.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->answered.wait_until(lock, deadline.at(), [&] { return pending->done; }))
        return std::nullopt;
    return std::move(pending->addresses);
}

}  // namespace net
