/*
 * Runs initdb and then postgres as child processes in a temporary folder and hands out URIs for
 * reaching the server. start() settles the folder and user, builds the data directory, then picks
 * a port and lets start_server() launch the server and ping it. postmaster_ is the state that
 * stop(), restart() and the destructor share: a pid while a server is on record, -1 otherwise.
 * pg_query() needs no cluster object, only a URI, and create_database() goes through it.
 */
#include "support/postgres_cluster.hpp"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/child_process.hpp"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

const std::string kBin = "/usr/lib/postgresql/15/bin/";
const char* const kSuperuser = "zelquin";

}  // namespace

std::unique_ptr<PostgresCluster> PostgresCluster::start(const Settings& settings,
                                                        std::string& log) {
    // From here the unique_ptr owns the cluster, so each early return drops it; with postmaster_
    // still -1 the destructor's stop() has nothing to signal.
    std::unique_ptr<PostgresCluster> cluster(new PostgresCluster());
    cluster->settings_ = settings;
    const std::string folder = cluster->dir_.path();
    if (folder.empty()) {
        log = "cannot make a temporary folder";
        return nullptr;
    }
    // The folder must change hands before initdb is spawned, since both children run as 'nobody'
    // and create their data and logs inside it.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            log = "running as root, and there is no user 'nobody' to run PostgreSQL as";
            return nullptr;
        }
        cluster->user_ = RunAs{true, nobody->pw_uid, nobody->pw_gid};
        if (::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            log = "cannot hand the temporary folder to 'nobody'";
            return nullptr;
        }
    }
    const RunAs& user = cluster->user_;
    const std::string initdb_log = folder + "/initdb.log";
    // A UTF-8 locale, as a real database has: there lower() folds more than
    // A-Z, which the stores must not do.
    const pid_t initdb = spawn_child(
        {kBin + "initdb", "--pgdata=" + folder + "/data", std::string("--username=") + kSuperuser,
         "--auth=trust", "--encoding=UTF8", "--locale=C.UTF-8", "--no-sync", "--no-instructions"},
        user, folder, initdb_log);
    if (initdb < 0) {
        log = "cannot start initdb";
        return nullptr;
    }
    const auto status = wait_child(initdb, std::chrono::seconds(120));
    // An empty status means initdb was still running after 120 seconds, so it is killed and then
    // waited for; a nonzero status means it ended by itself with a failure. Both count as failed
    // here.
    if (status != 0) {
        if (!status) {
            ::kill(initdb, SIGKILL);
            wait_child(initdb, std::chrono::seconds(10));
        }
        log = "initdb failed:\n" + read_text_file(initdb_log);
        return nullptr;
    }
    // Another program may take the free port between the look and the bind.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt asks for a new port but keeps the data directory, so initdb runs just once.
        cluster->port_ = free_loopback_port();
        if (cluster->start_server()) return cluster;
    }
    log = "postgres did not start:\n" + cluster->server_log();
    return nullptr;
}

// Launches postgres on port_ and polls until it accepts connections. True means it answered a
// ping; on false postmaster_ is -1 again, so the caller may simply call it once more, as start()
// does with another port.
bool PostgresCluster::start_server() {
    const std::string folder = dir_.path();
    const RunAs& user = user_;
    postmaster_ =
        spawn_child({kBin + "postgres", "-D", folder + "/data", "-p", std::to_string(port_), "-c",
                     "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=", "-c",
                     std::string("fsync=") + (settings_.fsync ? "on" : "off"), "-c",
                     "max_connections=60", "-c", "shared_buffers=16MB"},
                    user, folder, folder + "/postgres.log");
    if (postmaster_ < 0) return false;
    const std::string ping = "host=127.0.0.1 port=" + std::to_string(port_) +
                             " dbname=postgres connect_timeout=2 user=" + kSuperuser;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline) {
        // PQping needs no successful login; while the server is still starting up it reports
        // something other than PQPING_OK and the loop goes round again.
        if (PQping(ping.c_str()) == PQPING_OK) return true;
        // A zero wait only looks whether postgres has already ended, for example because the port
        // was taken. The pid is then forgotten, so that a later stop() cannot signal a process
        // that is gone.
        if (wait_child(postmaster_, std::chrono::seconds(0))) {
            postmaster_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop(StopMode::Crash);
    return false;
}

PostgresCluster::~PostgresCluster() {
    stop(StopMode::Fast);
}

// The name goes into the URI unescaped, which suits plain names such as test_1; one with reserved
// characters would need percent-encoding first.
std::string PostgresCluster::uri(std::string_view database) const {
    return "postgresql://" + std::string(kSuperuser) + "@127.0.0.1:" + std::to_string(port_) + "/" +
           std::string(database);
}

// The counter goes up before use and even when the statement fails, so names run test_1, test_2
// and so on and none is tried twice, also after a restart on the same data. The statement is sent
// over the "postgres" database that initdb creates.
std::optional<std::string> PostgresCluster::create_database() {
    const std::string name = "test_" + std::to_string(++databases_);
    // A name made here, never one from outside: CREATE DATABASE takes no parameters.
    if (!pg_query(uri("postgres"), "CREATE DATABASE " + name)) return std::nullopt;
    return uri(name);
}

bool PostgresCluster::stop(StopMode mode) {
    if (postmaster_ < 0) return true;
    const bool stopped = stop_child(postmaster_, mode == StopMode::Fast ? SIGINT : SIGQUIT,
                                    std::chrono::seconds(60));
    // The pid is forgotten whether or not the stop succeeded, so a second stop() returns true at
    // once and restart() is allowed.
    postmaster_ = -1;
    return stopped;
}

// Refuses while a server is on record. It keeps port_, so URIs handed out earlier stay valid, but
// it makes one attempt and does not look for another port.
bool PostgresCluster::restart() {
    return postmaster_ < 0 && start_server();
}

std::string PostgresCluster::server_log() const {
    return read_text_file(dir_.path() / "postgres.log");
}

PostgresCluster* test_postgres_cluster(std::string* log) {
    // Both statics are set up once, on the first call. A failed start is therefore not retried:
    // later callers get null and the same saved reason. After a success the text is empty, which
    // also clears the caller's string.
    static std::string start_log;
    static const std::unique_ptr<PostgresCluster> cluster =
        PostgresCluster::start(PostgresCluster::Settings{}, start_log);
    if (log) *log = start_log;
    return cluster.get();
}

// Opens a connection for this one statement and closes it again, so no session state carries over
// between calls. A statement without rows, such as CREATE DATABASE, gives an empty list, which
// differs from the empty optional of a failure.
std::optional<PgRows> pg_query(const std::string& uri, const std::string& sql,
                               const std::vector<std::string>& params, std::string* error) {
    PGconn* connection = PQconnectdb(uri.c_str());
    std::optional<PgRows> rows;
    std::vector<const char*> values;
    // These pointers borrow from params, which outlives the call below.
    for (const auto& param : params) values.push_back(param.c_str());
    PGresult* result = PQstatus(connection) == CONNECTION_OK
                           ? PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()),
                                          nullptr, values.data(), nullptr, nullptr, 0)
                           : nullptr;
    // With no connection the result is null; PQresultStatus accepts that and reports a fatal
    // error.
    const ExecStatusType status = PQresultStatus(result);
    if (result && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)) {
        rows.emplace();
        for (int row = 0; row < PQntuples(result); ++row) {
            auto& cells = rows->emplace_back();
            for (int column = 0; column < PQnfields(result); ++column)
                cells.emplace_back(PQgetvalue(result, row, column));
        }
    } else if (error) {
        *error = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    }
    // Rows and error text have been copied into strings by now, as they point into memory that
    // these two calls free. PQfinish is needed for a failed connection too.
    PQclear(result);
    PQfinish(connection);
    return rows;
}

}  // namespace server
