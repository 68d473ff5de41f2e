#pragma once
// The account server's own metrics, on the registry that /metrics serves:
// requests by kind and outcome, how long they took, throttled requests,
// store errors, open connections, the hashing queue, and build facts.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "server/front/metrics.hpp"

namespace server::front {

// Read from the hasher at each scrape.
struct HashingReadings {
    std::function<double()> waiting;       // requests waiting for a hashing slot
    std::function<double()> busy_seconds;  // time spent hashing and verifying so far
    std::function<double()> hashes;        // hashes made and verified so far
};

// Upper bounds of the request duration buckets, in seconds: from a refusal
// before any hashing to a change that waited for its hashing slot.
inline constexpr double REQUEST_SECONDS_BOUNDS[] = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                    0.5,   1,    2.5,   5,    10};

class ServerMetrics {
  public:
    ServerMetrics(MetricsRegistry& registry, const Labels& build, HashingReadings hashing);

    // One request's end (or a connection's refusal), as its log line says it.
    void request(std::string_view kind, std::string_view outcome);
    // From when a worker took the connection to its end.
    void request_duration(std::chrono::steady_clock::duration taken);

    // Counts a connection as open while it lives.
    class OpenConnection {
      public:
        OpenConnection() = default;
        explicit OpenConnection(Gauge* open) : open_(open) {
            if (open_) open_->add(1);
        }
        OpenConnection(OpenConnection&& other) noexcept : open_(other.open_) {
            other.open_ = nullptr;
        }
        OpenConnection& operator=(OpenConnection&& other) noexcept {
            if (this != &other) {
                if (open_) open_->add(-1);
                open_ = other.open_;
                other.open_ = nullptr;
            }
            return *this;
        }
        ~OpenConnection() {
            if (open_) open_->add(-1);
        }

      private:
        Gauge* open_ = nullptr;
    };
    OpenConnection open_connection() { return OpenConnection(&open_); }

  private:
    CounterFamily& requests_;
    Histogram& durations_;
    CounterFamily& throttled_;
    Counter& store_errors_;
    Gauge& open_;
};

}  // namespace server::front
