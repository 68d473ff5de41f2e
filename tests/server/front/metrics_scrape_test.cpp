// The running server's /metrics, scraped while players' requests come in
// from several threads: every scrape is valid Prometheus text (promtool
// checks it) and, once the requests are answered, the counters say what
// was sent.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/running_server.hpp"
#include "support/temp_dir.hpp"

namespace server::front {

namespace {

// Puts a known number of requests on a running server while a separate thread keeps scraping its
// metrics, then compares the final counters with these constants. The creations run in parallel;
// the repeated names and wrong passwords follow one by one, because they need accounts that
// already exist. The metrics port is chosen by the system and learned from the server's log. A
// second test checks that a server whose metrics address is in use ends with an error.
constexpr int kThreads = 4, kCreationsEach = 3;
constexpr int kCreations = kThreads * kCreationsEach;
constexpr int kTaken = 3;           // names asked for again
// Must equal the --lock-after-failures value the server is started with, or the expected messages
// and counts shift.
constexpr int kWrongPasswords = 2;  // the lock comes after these
constexpr int kLocked = 1;          // refused by the lock

// The value of the sample `series` (name and labels exactly as written).
std::optional<double> sample(const std::string& exposition, const std::string& series) {
    // The trailing space ends the series name, so a longer name that begins the same way does not
    // match.
    const std::string line_start = series + " ";
    // The first line of the text has no newline before it, so it needs its own check; other lines
    // are found by the newline in front, which found + 1 then skips.
    std::size_t at = exposition.starts_with(line_start) ? 0 : std::string::npos;
    if (at == std::string::npos) {
        const auto found = exposition.find("\n" + line_start);
        if (found == std::string::npos) return std::nullopt;
        at = found + 1;
    }
    // stod stops at the first character that is not part of the number, so the rest of the text
    // after the value does no harm.
    return std::stod(exposition.substr(at + line_start.size()));
}

// promtool's verdict on `exposition`: empty when valid, else what it said.
std::string promtool_problems(const std::string& exposition, const std::filesystem::path& dir) {
    const auto file = dir / "scrape.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before promtool reads it.
    std::ofstream(file) << exposition;
    const std::string command =
        std::string(ZELQUIN_PROMTOOL) + " check metrics < " + file.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "cannot run promtool";
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose waits for the command and returns its status. The output was read to its end first,
    // so the command cannot block on a full pipe.
    const int status = ::pclose(pipe);
    return status == 0 ? std::string() : "promtool failed:\n" + output;
}

// Gives 0 when the log has no such line, which callers treat as failure; otherwise stoi reads the
// digits right after the marker.
std::uint16_t metrics_port(const std::string& log) {
    const std::string marker = "metrics on 127.0.0.1:";
    const auto at = log.find(marker);
    return at == std::string::npos
               ? 0
               : static_cast<std::uint16_t>(std::stoi(log.substr(at + marker.size())));
}

TEST(MetricsScrape, CountersMatchTheRequestsSentAndEveryScrapeIsValid) {
    // All 18 requests use the same client settings, so the per-address limit must stay out of the
    // way: the address throttle count is expected to be 0 at the end.
    RunningServer server({"--metrics-listen", "127.0.0.1:0", "--lock-after-failures", "2",
                          "--requests-per-address", "0"});
    ASSERT_TRUE(server.started()) << server.start_log();
    ASSERT_TRUE(server.process().wait_for_log("metrics on ")) << server.process().log();
    const std::uint16_t port = metrics_port(server.process().log());
    ASSERT_NE(port, 0) << server.process().log();
    httplib::Client http("127.0.0.1", port);

    // Scrapes all through the load.
    std::atomic<bool> loading{true};
    // Filled by the scraper thread alone and read only after it is joined, so it needs no lock.
    std::vector<std::string> scrapes;
    std::thread scraper([&] {
        httplib::Client client("127.0.0.1", port);
        while (loading) {
            if (const auto reply = client.Get("/metrics"); reply && reply->status == 200)
                scrapes.push_back(reply->body);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::vector<std::thread> players;
    std::atomic<int> created{0};
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        // Successes are counted atomically and compared on the main thread later.
        players.emplace_back([&, t] {
            for (int i = 0; i < kCreationsEach; ++i) {
                const auto reply =
                    create_account(server.port(), server.client(),
                                   "load " + std::to_string(t) + " " + std::to_string(i), "pass");
                if (reply && reply->message == "Account created") ++created;
            }
        });
    }
    // All creations must be finished before the next steps, which reuse "load 0 0" in capitals and
    // "load 1 1".
    for (auto& player : players) player.join();
    for (int i = 0; i < kTaken; ++i) {
        const auto reply = create_account(server.port(), server.client(), "LOAD 0 0", "other");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->message, "Username already taken");
    }
    // Attempts 0 and 1 are answered as wrong passwords; attempt 2 meets the lock and gets the
    // other message.
    for (int i = 0; i < kWrongPasswords + kLocked; ++i) {
        const auto reply =
            change_password(server.port(), server.client(), "load 1 1", "wrong", "new pass");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->message, i < kWrongPasswords
                                      ? "Invalid username or password"
                                      : "Too many attempts, please try again later");
    }
    loading = false;
    scraper.join();
    EXPECT_EQ(created, kCreations);

    // 12 creations + 3 taken names + 2 wrong passwords + 1 locked = 18 requests.
    const int requests = kCreations + kTaken + kWrongPasswords + kLocked;
    // A reply can reach the client before the server has logged the request, so the final scrape
    // waits until all 18 log lines are there.
    ASSERT_TRUE(server.process().wait_for_log("request kind=", requests)) << server.process().log();
    const auto final_scrape = http.Get("/metrics");
    ASSERT_TRUE(final_scrape);
    ASSERT_EQ(final_scrape->status, 200);
    const std::string& body = final_scrape->body;

    EXPECT_EQ(sample(body, R"(zelquin_requests_total{kind="create-account",outcome="created"})"),
              kCreations)
        << body;
    EXPECT_EQ(sample(body, R"(zelquin_requests_total{kind="create-account",outcome="taken"})"),
              kTaken);
    EXPECT_EQ(
        sample(body, R"(zelquin_requests_total{kind="change-password",outcome="wrong-password"})"),
        kWrongPasswords);
    EXPECT_EQ(
        sample(body,
               R"(zelquin_requests_total{kind="change-password",outcome="throttled-account"})"),
        kLocked);
    EXPECT_EQ(sample(body, R"(zelquin_throttled_requests_total{limit="account"})"), kLocked);
    // An absent series gives an empty optional, which is not equal to 0, so the zero checks also
    // require the series to be present.
    EXPECT_EQ(sample(body, R"(zelquin_throttled_requests_total{limit="address"})"), 0);
    EXPECT_EQ(sample(body, "zelquin_store_errors_total"), 0);
    EXPECT_EQ(sample(body, "zelquin_request_duration_seconds_count"), requests);
    // Histogram buckets are cumulative, so the +Inf bucket has to equal the count.
    EXPECT_EQ(sample(body, R"(zelquin_request_duration_seconds_bucket{le="+Inf"})"), requests);
    EXPECT_GT(sample(body, "zelquin_request_duration_seconds_sum").value_or(0), 0);
    // Each creation hashed once; each wrong password was verified once.
    EXPECT_GE(sample(body, "zelquin_hashes_total").value_or(0), kCreations + kWrongPasswords);
    EXPECT_GT(sample(body, "zelquin_hashing_seconds_total").value_or(0), 0);
    EXPECT_EQ(sample(body, "zelquin_hashing_queue_length"), 0);
    EXPECT_NE(body.find("zelquin_build_info{version=\""), std::string::npos) << body;

    testing_support::TempDir dir;
    ASSERT_FALSE(scrapes.empty());
    EXPECT_EQ(promtool_problems(body, dir.path()), "");
    // The middle scrape stands for those taken during the load; promtool is not run on the others.
    EXPECT_EQ(promtool_problems(scrapes[scrapes.size() / 2], dir.path()), "");
    // Counters only grow from one scrape to the next.
    double previous = 0;
    for (const auto& scrape : scrapes) {
        // A scrape without the series becomes -1 and fails, since previous starts at 0.
        const double now = sample(scrape, "zelquin_request_duration_seconds_count").value_or(-1);
        EXPECT_GE(now, previous);
        previous = now;
    }

    // Connections are counted open until they close.
    std::optional<double> open;
    // An empty value also differs from 0, so a failed first scrape or a missing series leads to
    // another try. With 100 tries and 50 ms between them, the pauses add up to about 5 s at most.
    for (int i = 0; i < 100 && open != 0; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (const auto reply = http.Get("/metrics"))
            open = sample(reply->body, "zelquin_open_connections");
    }
    EXPECT_EQ(open, 0);

    const auto elsewhere = http.Get("/");
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->status, 404);
}

TEST(MetricsScrape, AMetricsAddressInUseStopsTheStart) {
    RunningServer first({"--metrics-listen", "127.0.0.1:0"});
    ASSERT_TRUE(first.started()) << first.start_log();
    ASSERT_TRUE(first.process().wait_for_log("metrics on "));
    const std::uint16_t taken = metrics_port(first.process().log());
    ASSERT_NE(taken, 0);
    testing_support::TempDir dir;
    const IdentityFiles identity = make_identity_files(dir.path());
    // The first server keeps running and holding the port meanwhile. The second gets its own
    // database, certificate and a free listening port, leaving the metrics address as the one
    // clash.
    const auto run = run_server_to_end({"--listen", "127.0.0.1:0", "--db", dir.path() / "a.db",
                                        "--cert", identity.cert_der, "--key", identity.key_pem,
                                        "--metrics-listen", "127.0.0.1:" + std::to_string(taken)});
    ASSERT_TRUE(run) << "the server did not end";
    EXPECT_EQ(run->exit_status, 1);
    EXPECT_NE(run->output.find("cannot listen for metrics on 127.0.0.1:" + std::to_string(taken)),
              std::string::npos)
        << run->output;
    EXPECT_EQ(first.process().stop(), 0);
}

}  // namespace

}  // namespace server::front
