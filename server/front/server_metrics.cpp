/*
 * Registers the server's metrics at construction and then counts each request from the text of its
 * outcome. Metrics updated here are kept as references into the registry, while the hashing
 * figures are handed over as functions to be read. One request can raise two counters: its own
 * kind and outcome, and that of the throttle or of store errors.
 */
#include "server/front/server_metrics.hpp"

#include <iterator>
#include <string>

namespace server::front {

namespace {

// The outcomes the service gives for refusals by the throttle and for a
// store that failed (a reply that could not be sent adds ",reply-not-sent").
constexpr std::string_view THROTTLED_PREFIX = "throttled-";
constexpr std::string_view STORE_ERROR_OUTCOME = "storage-error";

// "storage-error,reply-not-sent" gives "storage-error"; without a comma the whole outcome is
// returned.
std::string_view first_part(std::string_view outcome) {
    return outcome.substr(0, outcome.find(','));
}

}  // namespace

// The registry must outlive this object, which keeps references to what the registry returns.
ServerMetrics::ServerMetrics(MetricsRegistry& registry, const Labels& build,
                             HashingReadings hashing)
    : requests_(registry.counter_family(
          "zelquin_requests_total",
          "Requests and refused connections by kind and outcome, as the log names them.",
          {"kind", "outcome"})),
      durations_(registry.histogram("zelquin_request_duration_seconds",
                                    "Time from when a worker takes a connection to its reply sent.",
                                    std::vector<double>(std::begin(REQUEST_SECONDS_BOUNDS),
                                                        std::end(REQUEST_SECONDS_BOUNDS)))),
      throttled_(registry.counter_family(
          "zelquin_throttled_requests_total",
          "Requests told \"Too many attempts\": by client address or by locked account name.",
          {"limit"})),
      store_errors_(registry.counter("zelquin_store_errors_total",
                                     "Requests that failed because the store did.")),
      open_(
          registry.gauge("zelquin_open_connections",
                         "Connections accepted and not yet closed (waiting, queued or served).")) {
    registry.gauge_reading("zelquin_hashing_queue_length",
                           "Requests waiting for a password hashing slot.",
                           std::move(hashing.waiting));
    registry.counter_reading("zelquin_hashing_seconds_total",
                             "Time spent hashing and verifying passwords.",
                             std::move(hashing.busy_seconds));
    registry.counter_reading("zelquin_hashes_total", "Passwords hashed or verified.",
                             std::move(hashing.hashes));
    registry.info("zelquin_build_info", "The server's version and its libraries'.", build);
    // The series a dashboard plots from the start, at zero until they happen.
    throttled_.with({"address"});
    // The label values must equal what request() cuts from the outcomes, or these series would
    // stay at zero beside the real ones.
    throttled_.with({"account"});
}

void ServerMetrics::request(std::string_view kind, std::string_view outcome) {
    // The outcome is used whole, so one with a suffix is a series of its own.
    requests_.with({std::string(kind), std::string(outcome)}).add();
    // The counters below ignore the suffix: "throttled-address,reply-not-sent" counts under the
    // limit "address".
    const std::string_view decided = first_part(outcome);
    if (decided.starts_with(THROTTLED_PREFIX))
        throttled_.with({std::string(decided.substr(THROTTLED_PREFIX.size()))}).add();
    if (decided == STORE_ERROR_OUTCOME) store_errors_.add();
}

void ServerMetrics::request_duration(std::chrono::steady_clock::duration taken) {
    // Converted to seconds with their fraction, the unit of the bucket bounds: 250 ms is observed
    // as 0.25.
    durations_.observe(std::chrono::duration<double>(taken).count());
}

}  // namespace server::front
