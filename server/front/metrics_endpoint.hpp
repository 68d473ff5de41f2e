#pragma once
// The plain-HTTP listener (`--metrics-listen`) that serves the registry's
// exposition at /metrics to Prometheus, on a thread of its own. Every other
// path is 404. It is for the operator's network only: nothing secret is in
// the metrics, but they show how busy the server is.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "net/socket_address.hpp"
#include "server/front/metrics.hpp"

namespace httplib {
class Server;
}

namespace server::front {

class MetricsEndpoint {
  public:
    // Listens on `address` (port 0: any free port); nothing, with `error`
    // set, when it cannot.
    static std::unique_ptr<MetricsEndpoint> start(const net::SocketAddress& address,
                                                  const MetricsRegistry& registry,
                                                  std::string& error);
    // Stops listening and waits for the thread.
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    MetricsEndpoint();

    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::atomic<bool> finished_{false};  // the listening thread has returned
    std::uint16_t port_ = 0;
};

}  // namespace server::front
