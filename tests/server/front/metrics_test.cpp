// The metrics registry: what a scrape reads after known updates, written in
// the Prometheus text format, and counts that stay exact under threads.
#include "server/front/metrics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using server::front::MetricsRegistry;

// The expected text fixes two orders. Metrics print in the order they were registered, while the
// samples inside one family print sorted by label values: "change" comes before "create" although
// "create" was counted first. The scrape is compared as one string, so a change of order, spacing
// or number format fails here.
TEST(Metrics, WritesEachKindInTheTextFormat) {
    MetricsRegistry registry;
    auto& requests = registry.counter_family("app_requests_total", "Requests by kind and outcome.",
                                             {"kind", "outcome"});
    auto& errors = registry.counter("app_errors_total", "Errors.");
    auto& open = registry.gauge("app_open", "Open things.");
    // Only the finite upper bounds are given, in rising order. The "+Inf" bucket in the output is
    // added by the histogram itself.
    auto& seconds = registry.histogram("app_seconds", "Durations.", {0.05, 0.1, 1});
    double reading = 2.5;
    // The lambda holds a reference to reading and is called at scrape time. That is why the later
    // change to 7 must show, where a value taken at registration would still print 2.5.
    registry.gauge_reading("app_queue", "Waiting now.", [&] { return reading; });
    registry.counter_reading("app_busy_seconds_total", "Busy time.", [] { return 0.25; });
    registry.info("app_build_info", "Build.", {{"version", "1.2.3"}, {"tls", "3.0.11"}});

    // Label values follow the order of the label names given above: kind, then outcome. Equal
    // values reach the same counter, so these two calls make one sample of 2.
    requests.with({"create", "created"}).add();
    requests.with({"create", "created"}).add();
    requests.with({"change", "wrong-password"}).add(3);
    errors.add();
    open.add(5);
    open.add(-2);
    // A value equal to a bound falls in that bound's bucket.
    for (const double v : {0.001, 0.1, 0.2, 100.0}) seconds.observe(v);
    reading = 7;

    // Bucket counts are cumulative. 0.001 gives 1 at 0.05, 0.1 makes it 2 at 0.1, 0.2 makes it 3
    // at 1, and 100 counts only in "+Inf", making 4. The sum is 0.001 + 0.1 + 0.2 + 100 = 100.301.
    EXPECT_EQ(registry.exposition(),
              "# HELP app_requests_total Requests by kind and outcome.\n"
              "# TYPE app_requests_total counter\n"
              "app_requests_total{kind=\"change\",outcome=\"wrong-password\"} 3\n"
              "app_requests_total{kind=\"create\",outcome=\"created\"} 2\n"
              "# HELP app_errors_total Errors.\n"
              "# TYPE app_errors_total counter\n"
              "app_errors_total 1\n"
              "# HELP app_open Open things.\n"
              "# TYPE app_open gauge\n"
              "app_open 3\n"
              "# HELP app_seconds Durations.\n"
              "# TYPE app_seconds histogram\n"
              "app_seconds_bucket{le=\"0.05\"} 1\n"
              "app_seconds_bucket{le=\"0.1\"} 2\n"
              "app_seconds_bucket{le=\"1\"} 3\n"
              "app_seconds_bucket{le=\"+Inf\"} 4\n"
              "app_seconds_sum 100.301\n"
              "app_seconds_count 4\n"
              "# HELP app_queue Waiting now.\n"
              "# TYPE app_queue gauge\n"
              "app_queue 7\n"
              "# HELP app_busy_seconds_total Busy time.\n"
              "# TYPE app_busy_seconds_total counter\n"
              "app_busy_seconds_total 0.25\n"
              "# HELP app_build_info Build.\n"
              "# TYPE app_build_info gauge\n"
              "app_build_info{version=\"1.2.3\",tls=\"3.0.11\"} 1\n");
}

TEST(Metrics, EscapesLabelValuesAndHelp) {
    MetricsRegistry registry;
    // Help text needs its backslash and newline escaped; a label value needs its double quotes
    // escaped as well, because quotes delimit it.
    registry.info("x_info", "A \\ and a\nline", {{"text", "say \"hi\"\\\nbye"}});
    EXPECT_EQ(registry.exposition(),
              "# HELP x_info A \\\\ and a\\nline\n"
              "# TYPE x_info gauge\n"
              "x_info{text=\"say \\\"hi\\\"\\\\\\nbye\"} 1\n");
}

TEST(Metrics, FormatsSamples) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0"},           {1, "1"},
        {0.1, "0.1"},       {2.5e-7, "2.5e-07"},
        {1e21, "1e+21"},    {-3.5, "-3.5"},
        {INFINITY, "+Inf"}, {-INFINITY, "-Inf"},
        {NAN, "NaN"},       {123456789012, "123456789012"},
    };
    // Comparing text rather than numbers lets the NaN case work, since NaN never equals itself.
    for (const auto& [value, text] : cases) EXPECT_EQ(server::front::format_sample(value), text);
}

TEST(Metrics, CountsStayExactUnderConcurrentUpdates) {
    MetricsRegistry registry;
    auto& requests = registry.counter_family("t_total", "t", {"kind"});
    auto& open = registry.gauge("t_open", "t");
    auto& seconds = registry.histogram("t_seconds", "t", {0.5});
    constexpr int THREADS = 4, EACH = 20'000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop changes it while threads start. The rest is
        // captured by reference, so the threads must be joined before these locals go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i) {
                // The lookup is repeated for each update, so threads also race to create the two
                // label entries.
                requests.with({t % 2 == 0 ? "even" : "odd"}).add();
                open.add(1);
                // 0.25 and 1.0 are exact in binary, so the sum doesn't depend on the order in
                // which threads add.
                seconds.observe(i % 2 == 0 ? 0.25 : 1.0);
                open.add(-1);
            }
        });
    }
    // Scrapes while the updates run must not disturb them.
    for (int i = 0; i < 50; ++i) (void)registry.exposition();
    for (auto& thread : threads) thread.join();

    const auto values = requests.values();
    EXPECT_EQ(values.at({"even"}), 2u * EACH);
    EXPECT_EQ(values.at({"odd"}), 2u * EACH);
    EXPECT_EQ(open.value(), 0);
    const auto snapshot = seconds.snapshot();
    // Half of the 80,000 observations are 0.25 and fall under the 0.5 bound: 40,000. The last
    // entry is cumulative over everything: 80,000.
    EXPECT_EQ(snapshot.cumulative.at(0), 2u * EACH);
    EXPECT_EQ(snapshot.cumulative.at(1), 4u * EACH);
    EXPECT_DOUBLE_EQ(snapshot.sum, 2.0 * EACH * 0.25 + 2.0 * EACH * 1.0);
}

}  // namespace
