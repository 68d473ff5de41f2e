/*
 * Gathers numbers from many threads and writes them out as Prometheus text. Registering a metric
 * appends an Entry to entries_ and, for the kinds that callers update, returns a reference to the
 * object inside, so updates bypass the registry. exposition walks the entries in the order they
 * were registered, reads each value at that moment and adds its lines to one string. Updates go on
 * during the walk, so different lines may reflect slightly different moments.
 */
#include "server/front/metrics.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace server::front {

// The extra count is for values above the last bound. bounds_ must stay declared before counts_,
// whose size is computed from it.
Histogram::Histogram(std::vector<double> bounds)
    : bounds_(std::move(bounds)),
      counts_(std::make_unique<std::atomic<std::uint64_t>[]>(bounds_.size() + 1)) {
    for (std::size_t i = 0; i <= bounds_.size(); ++i) counts_[i].store(0);
}

// With bounds {1, 5}, the value 1 falls in bucket 0, 3 in bucket 1, and 9 in bucket 2, the one for
// +Inf.
void Histogram::observe(double value) {
    // Buckets hold values up to and including their bound.
    const auto bucket = std::lower_bound(bounds_.begin(), bounds_.end(), value) - bounds_.begin();
    counts_[static_cast<std::size_t>(bucket)].fetch_add(1, std::memory_order_relaxed);
    sum_.fetch_add(value, std::memory_order_relaxed);
}

// Turns the separate counts into running totals: {2, 0, 3} becomes {2, 2, 5}. No lock is taken, so
// an observe under way may show in the counts but not yet in the sum, or the reverse.
Histogram::Snapshot Histogram::snapshot() const {
    Snapshot snapshot{bounds_, {}, sum_.load(std::memory_order_relaxed)};
    std::uint64_t running = 0;
    for (std::size_t i = 0; i <= bounds_.size(); ++i) {
        running += counts_[i].load(std::memory_order_relaxed);
        snapshot.cumulative.push_back(running);
    }
    return snapshot;
}

// Series are not removed while the family lives, and each Counter has its own allocation, so the
// reference stays good after the lock is released.
Counter& CounterFamily::with(const std::vector<std::string>& values) {
    std::lock_guard lock(mutex_);
    auto& series = series_[values];
    if (!series) series = std::make_unique<Counter>();
    return *series;
}

// Copies the numbers under the lock, so that the caller can build its text without holding up
// workers that look for a series.
std::map<std::vector<std::string>, std::uint64_t> CounterFamily::values() const {
    std::lock_guard lock(mutex_);
    std::map<std::vector<std::string>, std::uint64_t> values;
    for (const auto& [labels, counter] : series_) values.emplace(labels, counter->value());
    return values;
}

// One registered metric. The registering method fills one of the members from counter to info, and
// exposition picks the output form by which one is set. type is a view and must refer to text that
// outlives the entry, as the literals passed here do.
struct MetricsRegistry::Entry {
    std::string name, help;
    std::string_view type;
    std::unique_ptr<Counter> counter;
    std::unique_ptr<Gauge> gauge;
    std::unique_ptr<Histogram> histogram;
    std::unique_ptr<CounterFamily> family;
    std::function<double()> reading;
    Labels info;
};

// Both are defined here because destroying the entries needs the complete Entry, which the header
// only declares.
MetricsRegistry::MetricsRegistry() = default;
MetricsRegistry::~MetricsRegistry() = default;

MetricsRegistry::Entry& MetricsRegistry::add(std::string name, std::string help,
                                             std::string_view type) {
    // No lock guards entries_, so registration must be over before another thread may call
    // exposition.
    entries_.push_back(std::make_unique<Entry>());
    Entry& entry = *entries_.back();
    entry.name = std::move(name);
    entry.help = std::move(help);
    entry.type = type;
    return entry;
}

Counter& MetricsRegistry::counter(std::string name, std::string help) {
    Entry& entry = add(std::move(name), std::move(help), "counter");
    entry.counter = std::make_unique<Counter>();
    return *entry.counter;
}

CounterFamily& MetricsRegistry::counter_family(std::string name, std::string help,
                                               std::vector<std::string> label_names) {
    Entry& entry = add(std::move(name), std::move(help), "counter");
    entry.family = std::make_unique<CounterFamily>(std::move(label_names));
    return *entry.family;
}

Gauge& MetricsRegistry::gauge(std::string name, std::string help) {
    Entry& entry = add(std::move(name), std::move(help), "gauge");
    entry.gauge = std::make_unique<Gauge>();
    return *entry.gauge;
}

Histogram& MetricsRegistry::histogram(std::string name, std::string help,
                                      std::vector<double> bounds) {
    Entry& entry = add(std::move(name), std::move(help), "histogram");
    entry.histogram = std::make_unique<Histogram>(std::move(bounds));
    return *entry.histogram;
}

// The function runs on whichever thread calls exposition, so it must be fit to run there, and what
// it refers to must outlive its last call.
void MetricsRegistry::gauge_reading(std::string name, std::string help,
                                    std::function<double()> read) {
    add(std::move(name), std::move(help), "gauge").reading = std::move(read);
}

void MetricsRegistry::counter_reading(std::string name, std::string help,
                                      std::function<double()> read) {
    add(std::move(name), std::move(help), "counter").reading = std::move(read);
}

void MetricsRegistry::info(std::string name, std::string help, Labels labels) {
    add(std::move(name), std::move(help), "gauge").info = std::move(labels);
}

namespace {
// The text format escapes backslashes and line breaks; inside a label value,
// which stands in double quotes, the double quote too.
std::string escaped(std::string_view text, bool in_quotes) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' && in_quotes) {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

std::string escape_label_value(std::string_view value) {
    return escaped(value, true);
}

std::string escape_help(std::string_view help) {
    return escaped(help, false);
}

std::string format_sample(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

namespace {

// Two labels give {a="x",b="y"}; none give no braces at all.
std::string label_set(const Labels& labels) {
    if (labels.empty()) return "";
    std::string text = "{";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) text += ',';
        text += labels[i].first + "=\"" + escape_label_value(labels[i].second) + '"';
    }
    return text + '}';
}

void sample(std::string& out, std::string_view name, const Labels& labels,
            const std::string& value) {
    out.append(name).append(label_set(labels)).append(" ").append(value).append("\n");
}

void write_family(std::string& out, const std::string& name, const CounterFamily& family) {
    for (const auto& [values, count] : family.values()) {
        Labels labels;
        // Names and values pair up by position, and the shorter list ends the loop, so a
        // mismatched count cannot index past either.
        for (std::size_t i = 0; i < values.size() && i < family.label_names().size(); ++i)
            labels.emplace_back(family.label_names()[i], values[i]);
        sample(out, name, labels, std::to_string(count));
    }
}

void write_histogram(std::string& out, const std::string& name, const Histogram& histogram) {
    const Histogram::Snapshot snapshot = histogram.snapshot();
    for (std::size_t i = 0; i < snapshot.cumulative.size(); ++i) {
        const double bound = i < snapshot.bounds.size() ? snapshot.bounds[i] : INFINITY;
        sample(out, name + "_bucket", {{"le", format_sample(bound)}},
               std::to_string(snapshot.cumulative[i]));
    }
    sample(out, name + "_sum", {}, format_sample(snapshot.sum));
    sample(out, name + "_count", {}, std::to_string(snapshot.cumulative.back()));
}

}  // namespace

std::string MetricsRegistry::exposition() const {
    std::string out;
    for (const auto& entry : entries_) {
        out += "# HELP " + entry->name + " " + escape_help(entry->help) + "\n";
        out += "# TYPE " + entry->name + " " + std::string(entry->type) + "\n";
        if (entry->counter) {
            sample(out, entry->name, {}, std::to_string(entry->counter->value()));
        } else if (entry->gauge) {
            sample(out, entry->name, {}, std::to_string(entry->gauge->value()));
        } else if (entry->histogram) {
            write_histogram(out, entry->name, *entry->histogram);
        } else if (entry->family) {
            write_family(out, entry->name, *entry->family);
        } else if (entry->reading) {
            sample(out, entry->name, {}, format_sample(entry->reading()));
        } else {
            // With no other member set, the entry came from info: its labels are the content and
            // the value is a constant 1.
            sample(out, entry->name, entry->info, "1");
        }
    }
    return out;
}

}  // namespace server::front
