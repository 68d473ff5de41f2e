#pragma once
// Counters, gauges and histograms for the operator's dashboard, and their
// Prometheus text exposition. Metrics are registered once at start-up; after
// that workers update them with atomic operations (a labelled family takes a
// short lock to find its series), and a scrape may read them at any time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server::front {

class Counter {
  public:
    void add(std::uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> value_{0};
};

class Gauge {
  public:
    void add(std::int64_t n) { value_.fetch_add(n, std::memory_order_relaxed); }
    void set(std::int64_t n) { value_.store(n, std::memory_order_relaxed); }
    std::int64_t value() const { return value_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> value_{0};
};

class Histogram {
  public:
    // `bounds`: the buckets' upper bounds, ascending; "+Inf" is added.
    explicit Histogram(std::vector<double> bounds);
    void observe(double value);

    struct Snapshot {
        std::vector<double> bounds;
        std::vector<std::uint64_t> cumulative;  // per bound, then +Inf
        double sum = 0;
    };
    Snapshot snapshot() const;

  private:
    std::vector<double> bounds_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;  // per bucket, not cumulative
    std::atomic<double> sum_{0};
};

// Counters told apart by label values, such as requests by kind and outcome.
class CounterFamily {
  public:
    explicit CounterFamily(std::vector<std::string> label_names)
        : label_names_(std::move(label_names)) {}
    // The series for `values` (one per label name), made at its first use.
    Counter& with(const std::vector<std::string>& values);
    const std::vector<std::string>& label_names() const { return label_names_; }
    std::map<std::vector<std::string>, std::uint64_t> values() const;

  private:
    std::vector<std::string> label_names_;
    mutable std::mutex mutex_;
    std::map<std::vector<std::string>, std::unique_ptr<Counter>> series_;
};

using Labels = std::vector<std::pair<std::string, std::string>>;

class MetricsRegistry {
  public:
    MetricsRegistry();
    ~MetricsRegistry();
    MetricsRegistry(const MetricsRegistry&) = delete;
    MetricsRegistry& operator=(const MetricsRegistry&) = delete;

    // Names follow Prometheus' rules ([a-zA-Z_:][a-zA-Z0-9_:]*); counters'
    // end in "_total". The references stay valid as long as the registry.
    Counter& counter(std::string name, std::string help);
    CounterFamily& counter_family(std::string name, std::string help,
                                  std::vector<std::string> label_names);
    Gauge& gauge(std::string name, std::string help);
    Histogram& histogram(std::string name, std::string help, std::vector<double> bounds);
    // A value read from elsewhere at each scrape.
    void gauge_reading(std::string name, std::string help, std::function<double()> read);
    void counter_reading(std::string name, std::string help, std::function<double()> read);
    // A gauge of 1 whose labels carry facts, such as versions.
    void info(std::string name, std::string help, Labels labels);

    // Every metric in the Prometheus text format (version 0.0.4).
    std::string exposition() const;

  private:
    struct Entry;
    Entry& add(std::string name, std::string help, std::string_view type);
    std::vector<std::unique_ptr<Entry>> entries_;
};

// The text of a label value or HELP line with the format's escapes.
std::string escape_label_value(std::string_view value);
std::string escape_help(std::string_view help);
// A sample value as the format writes it: shortest exact decimal, "+Inf",
// "-Inf" or "NaN".
std::string format_sample(double value);

}  // namespace server::front
