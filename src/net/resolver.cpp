#include "net/resolver.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "net/sockets.hpp"

namespace net {

// What the waiting side and the resolving thread share.
struct PendingAnswer {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<AddressList> addresses;
};

namespace {

struct AddrinfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// The threads that lookups run on. A helper that has finished its lookup
// waits a while for the next one before it ends, so that requests made one
// after another do not each start (and end) a thread; a lookup that never
// returns keeps only its own helper, since a lookup is handed only to a
// helper that is idle, or to a new one.
class LookupHelpers {
  public:
    // False when no helper is idle and no thread can be started.
    bool run(std::function<void()> lookup) {
        std::unique_lock lock(mutex_);
        lookups_.push_back(std::move(lookup));
        if (lookups_.size() <= idle_) {
            lock.unlock();
            waiting_.notify_one();
            return true;
        }
        try {
            std::thread([this] { serve(); }).detach();
        } catch (const std::system_error&) {
            lookups_.pop_back();
            return false;
        }
        return true;
    }

  private:
    static constexpr std::chrono::seconds kLinger{10};

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!lookups_.empty()) {
                std::function<void()> lookup = std::move(lookups_.front());
                lookups_.pop_front();
                lock.unlock();
                lookup();
                lookup = nullptr;  // its captures go before the helper waits again
                lock.lock();
            }
            ++idle_;
            const bool woken =
                waiting_.wait_for(lock, kLinger, [this] { return !lookups_.empty(); });
            --idle_;
            if (!woken) return;
        }
    }

    std::mutex mutex_;
    std::condition_variable waiting_;
    std::deque<std::function<void()>> lookups_;
    std::size_t idle_ = 0;  // helpers waiting for a lookup
};

// Never destroyed: helpers may still be waiting in it while the process exits.
LookupHelpers& lookup_helpers() {
    static auto* helpers = new LookupHelpers();
    return *helpers;
}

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

PendingLookup::PendingLookup(std::shared_ptr<PendingAnswer> answer) : answer_(std::move(answer)) {}

std::optional<AddressList> PendingLookup::wait_until(const Deadline& deadline) {
    std::unique_lock lock(answer_->mutex);
    if (!answer_->answered.wait_until(lock, deadline.at(), [&] { return answer_->done; }))
        return std::nullopt;
    return std::move(answer_->addresses);
}

std::optional<PendingLookup> start_host_lookup(const std::string& host, std::uint16_t port,
                                               HostResolver resolver) {
    auto pending = std::make_shared<PendingAnswer>();
    const bool started =
        lookup_helpers().run([pending, resolver = std::move(resolver), host, port] {
            auto addresses = resolver(host, port);
            const std::lock_guard lock(pending->mutex);
            pending->addresses = std::move(addresses);
            pending->done = true;
            pending->answered.notify_one();
        });
    if (!started) return std::nullopt;
    return PendingLookup(std::move(pending));
}

std::optional<AddressList> resolve_host_until(const std::string& host, std::uint16_t port,
                                              const Deadline& deadline, HostResolver resolver) {
    if (deadline.passed()) return std::nullopt;
    auto lookup = start_host_lookup(host, port, std::move(resolver));
    if (!lookup) return std::nullopt;
    return lookup->wait_until(deadline);
}

}  // namespace net
