#include "server/front/metrics_endpoint.hpp"

#include <httplib.h>

#include <cerrno>
#include <cstring>

namespace server::front {

namespace {

// Prometheus' text format, version 0.0.4.
constexpr const char* EXPOSITION_TYPE = "text/plain; version=0.0.4; charset=utf-8";
// Scrapes are rare and short: two at once is plenty.
constexpr std::size_t HTTP_THREADS = 2;

// The numeric host without the brackets an IPv6 address is written with.
std::string host_of(const net::SocketAddress& address) {
    const std::string text = net::format_socket_address(address);
    std::string host = text.substr(0, text.rfind(':'));
    if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    return host;
}

std::uint16_t port_of(const net::SocketAddress& address) {
    const std::string text = net::format_socket_address(address);
    return net::parse_port(text.substr(text.rfind(':') + 1)).value_or(0);
}

}  // namespace

MetricsEndpoint::MetricsEndpoint() : http_(std::make_unique<httplib::Server>()) {}

std::unique_ptr<MetricsEndpoint> MetricsEndpoint::start(const net::SocketAddress& address,
                                                        const MetricsRegistry& registry,
                                                        std::string& error) {
    std::unique_ptr<MetricsEndpoint> endpoint(new MetricsEndpoint());
    httplib::Server& http = *endpoint->http_;
    http.new_task_queue = [] { return new httplib::ThreadPool(HTTP_THREADS); };
    // The library's default adds SO_REUSEPORT, with which a second server
    // given the same address would share the port instead of failing.
    http.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_read_timeout(std::chrono::seconds(5));
    http.set_write_timeout(std::chrono::seconds(5));
    http.Get("/metrics", [&registry](const httplib::Request&, httplib::Response& response) {
        response.set_content(registry.exposition(), EXPOSITION_TYPE);
    });

    const std::string host = host_of(address);
    const std::uint16_t wanted = port_of(address);
    errno = 0;
    const int port =
        wanted == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, wanted) ? wanted : -1);
    if (port <= 0) {
        error = "cannot listen for metrics on " + net::format_socket_address(address) +
                (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
        return nullptr;
    }
    endpoint->port_ = static_cast<std::uint16_t>(port);
    endpoint->thread_ = std::thread([&http, &finished = endpoint->finished_] {
        http.listen_after_bind();
        finished = true;
    });
    return endpoint;
}

MetricsEndpoint::~MetricsEndpoint() {
    if (thread_.joinable()) {
        // A stop before the thread is listening would be missed.
        while (!http_->is_running() && !finished_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        http_->stop();
        thread_.join();
    }
}

}  // namespace server::front
