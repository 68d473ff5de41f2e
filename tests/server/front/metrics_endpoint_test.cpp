// The metrics listener over real loopback HTTP: the exposition at /metrics
// as it is at the time of the scrape, 404 elsewhere, and a clear failure
// when its port is taken.
#include "server/front/metrics_endpoint.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

using server::front::MetricsEndpoint;
using server::front::MetricsRegistry;

// Starts metrics endpoints on loopback and reads them with a real HTTP client, checking what is
// served, how a taken port is reported and that an endpoint can be stopped at once. Each endpoint
// is tied to a registry that outlives it, and an empty result from start means failure, with the
// reason in the error string.
net::SocketAddress loopback(std::uint16_t port) {
    return *net::parse_socket_address("127.0.0.1:" + std::to_string(port));
}

TEST(MetricsEndpoint, ServesTheCurrentExpositionAtMetricsOnly) {
    MetricsRegistry registry;
    auto& requests = registry.counter("test_requests_total", "Requests.");
    std::string error;
    // Port 0 lets the system pick a free port, so the real one has to be read back from the
    // endpoint.
    const auto endpoint = MetricsEndpoint::start(loopback(0), registry, error);
    ASSERT_TRUE(endpoint) << error;
    ASSERT_NE(endpoint->port(), 0);

    httplib::Client client("127.0.0.1", endpoint->port());
    // Counted after the endpoint has started: 41 + 1 must show as 42, which a text rendered at
    // start would miss.
    requests.add(41);
    requests.add();
    const auto scraped = client.Get("/metrics");
    ASSERT_TRUE(scraped);
    EXPECT_EQ(scraped->status, 200);
    EXPECT_EQ(scraped->get_header_value("Content-Type"),
              "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(scraped->body, registry.exposition());
    // The leading newline ties the match to the start of a sample line.
    EXPECT_NE(scraped->body.find("\ntest_requests_total 42\n"), std::string::npos) << scraped->body;

    // The near misses show that the path must match exactly, not as a prefix in either direction.
    for (const char* path : {"/", "/metric", "/metrics/x", "/favicon.ico"}) {
        const auto other = client.Get(path);
        ASSERT_TRUE(other) << path;
        EXPECT_EQ(other->status, 404) << path;
    }
}

TEST(MetricsEndpoint, SaysWhyWhenItsPortIsTaken) {
    MetricsRegistry registry;
    std::string error;
    // Taken by another endpoint (a second server given the same address)...
    const auto first = MetricsEndpoint::start(loopback(0), registry, error);
    ASSERT_TRUE(first) << error;
    // The first endpoint is still alive here, which is what keeps the port taken.
    EXPECT_FALSE(MetricsEndpoint::start(loopback(first->port()), registry, error));
    EXPECT_NE(error.find("cannot listen for metrics on 127.0.0.1:" + std::to_string(first->port())),
              std::string::npos)
        << error;

    // ...or by any other listener.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, so bind picks a free one and getsockname below tells
    // which.
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t port = ntohs(address.sin_port);
    EXPECT_FALSE(MetricsEndpoint::start(loopback(port), registry, error));
    EXPECT_NE(error.find("cannot listen for metrics on 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << error;
    ::close(taken);
}

TEST(MetricsEndpoint, StopsRightAfterStarting) {
    MetricsRegistry registry;
    std::string error;
    // Each endpoint is a temporary destroyed at the end of its check, so it is stopped before the
    // next round starts, without having served a request.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(MetricsEndpoint::start(loopback(0), registry, error));
}

}  // namespace
