#pragma once
// A throwaway PostgreSQL cluster for the tests: Debian's initdb and postgres
// run in a temporary folder, on a free loopback port, as an unprivileged user
// when the tests run as root (PostgreSQL refuses to run as root). One cluster
// serves a whole test program; each test takes a fresh database of its own.
// The server is stopped when the cluster is dropped, and by the kernel
// (parent-death signal) if the test program dies first.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace server {

class PostgresCluster {
  public:
    struct Settings {
        // Off for tests: a crash of the server process still loses nothing
        // committed (the WAL is written to the kernel before a commit returns);
        // only a crash of the machine would. Benchmarks turn it on.
        bool fsync = false;
    };

    // Creates the cluster and starts its server; nothing, with `log` holding
    // what initdb or postgres said, on failure.
    static std::unique_ptr<PostgresCluster> start(const Settings& settings, std::string& log);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    std::uint16_t port() const { return port_; }
    // postgresql://zelquin@127.0.0.1:PORT/DATABASE (trust authentication).
    std::string uri(std::string_view database) const;
    // A new empty database with a name of its own: its URI, or nothing.
    std::optional<std::string> create_database();

    enum class StopMode {
        Fast,  // SIGINT: sessions are ended, a shutdown checkpoint is written
        Crash  // SIGQUIT: the processes quit at once, recovery runs at the next start
    };
    bool stop(StopMode mode);
    // Starts the server again on the same port after stop().
    bool restart();
    // What the server wrote to its log so far.
    std::string server_log() const;

  private:
    PostgresCluster() = default;
    bool start_server();

    testing_support::TempDir dir_;
    Settings settings_;
    RunAs user_;
    std::uint16_t port_ = 0;
    pid_t postmaster_ = -1;
    int databases_ = 0;
};

// The cluster shared by the tests of this program, started on first use;
// null (and the reason in `log`) when it cannot start.
PostgresCluster* test_postgres_cluster(std::string* log = nullptr);

using PgRows = std::vector<std::vector<std::string>>;
// Runs one statement with text parameters ($1, $2, …) and returns its rows as
// text (NULL as ""); nothing, with `error` set, when it fails.
std::optional<PgRows> pg_query(const std::string& uri, const std::string& sql,
                               const std::vector<std::string>& params = {},
                               std::string* error = nullptr);

}  // namespace server
