#include "support/postgres_cluster.hpp"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kBin = "/usr/lib/postgresql/15/bin/";
const char* const kSuperuser = "zelquin";

struct RunAs {
    bool switch_user = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Starts `argv` with stdout and stderr appended to `log_path`, as `user`, in
// `folder`; the child gets SIGQUIT if this process dies. -1 on failure.
pid_t spawn(const std::vector<std::string>& arguments, const RunAs& user, const std::string& folder,
            const std::string& log_path) {
    std::vector<std::string> storage = arguments;
    std::vector<char*> argv;
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(log, STDOUT_FILENO) < 0 ||
            ::dup2(log, STDERR_FILENO) < 0)
            ::_exit(126);
        if (user.switch_user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0))
            ::_exit(126);
        // After the user switch, which would clear it.
        if (::prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || ::getppid() != parent) ::_exit(126);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(log);
    return pid;
}

// Waits for `pid` up to `bound`; its exit status (-1 when killed by a
// signal), or nothing when it still runs.
std::optional<int> wait_for(pid_t pid, std::chrono::seconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (result < 0) return -1;
        if (Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::unique_ptr<PostgresCluster> PostgresCluster::start(const Settings& settings,
                                                        std::string& log) {
    std::unique_ptr<PostgresCluster> cluster(new PostgresCluster());
    cluster->settings_ = settings;
    const std::string folder = cluster->dir_.path();
    if (folder.empty()) {
        log = "cannot make a temporary folder";
        return nullptr;
    }
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            log = "running as root, and there is no user 'nobody' to run PostgreSQL as";
            return nullptr;
        }
        cluster->switch_user_ = true;
        cluster->uid_ = nobody->pw_uid;
        cluster->gid_ = nobody->pw_gid;
        if (::chown(folder.c_str(), cluster->uid_, cluster->gid_) != 0) {
            log = "cannot hand the temporary folder to 'nobody'";
            return nullptr;
        }
    }
    const RunAs user{cluster->switch_user_, cluster->uid_, cluster->gid_};
    const std::string initdb_log = folder + "/initdb.log";
    // A UTF-8 locale, as a real database has: there lower() folds more than
    // A-Z, which the stores must not do.
    const pid_t initdb = spawn(
        {kBin + "initdb", "--pgdata=" + folder + "/data", std::string("--username=") + kSuperuser,
         "--auth=trust", "--encoding=UTF8", "--locale=C.UTF-8", "--no-sync", "--no-instructions"},
        user, folder, initdb_log);
    if (initdb < 0) {
        log = "cannot start initdb";
        return nullptr;
    }
    const auto status = wait_for(initdb, std::chrono::seconds(120));
    if (status != 0) {
        if (!status) {
            ::kill(initdb, SIGKILL);
            wait_for(initdb, std::chrono::seconds(10));
        }
        log = "initdb failed:\n" + read_file(initdb_log);
        return nullptr;
    }
    // Another program may take the free port between the look and the bind.
    for (int attempt = 0; attempt < 5; ++attempt) {
        cluster->port_ = free_port();
        if (cluster->start_server()) return cluster;
    }
    log = "postgres did not start:\n" + cluster->server_log();
    return nullptr;
}

bool PostgresCluster::start_server() {
    const std::string folder = dir_.path();
    const RunAs user{switch_user_, uid_, gid_};
    postmaster_ = spawn({kBin + "postgres", "-D", folder + "/data", "-p", std::to_string(port_),
                         "-c", "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=", "-c",
                         std::string("fsync=") + (settings_.fsync ? "on" : "off"), "-c",
                         "max_connections=60", "-c", "shared_buffers=16MB"},
                        user, folder, folder + "/postgres.log");
    if (postmaster_ < 0) return false;
    const std::string ping = "host=127.0.0.1 port=" + std::to_string(port_) +
                             " dbname=postgres connect_timeout=2 user=" + kSuperuser;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline) {
        if (PQping(ping.c_str()) == PQPING_OK) return true;
        int status = 0;
        if (::waitpid(postmaster_, &status, WNOHANG) == postmaster_) {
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

std::string PostgresCluster::uri(std::string_view database) const {
    return "postgresql://" + std::string(kSuperuser) + "@127.0.0.1:" + std::to_string(port_) + "/" +
           std::string(database);
}

std::optional<std::string> PostgresCluster::create_database() {
    const std::string name = "test_" + std::to_string(++databases_);
    // A name made here, never one from outside: CREATE DATABASE takes no parameters.
    if (!pg_query(uri("postgres"), "CREATE DATABASE " + name)) return std::nullopt;
    return uri(name);
}

bool PostgresCluster::stop(StopMode mode) {
    if (postmaster_ < 0) return true;
    ::kill(postmaster_, mode == StopMode::Fast ? SIGINT : SIGQUIT);
    auto ended = wait_for(postmaster_, std::chrono::seconds(60));
    if (!ended) {
        ::kill(postmaster_, SIGKILL);
        ended = wait_for(postmaster_, std::chrono::seconds(10));
    }
    postmaster_ = -1;
    return ended.has_value();
}

bool PostgresCluster::restart() {
    return postmaster_ < 0 && start_server();
}

std::string PostgresCluster::server_log() const {
    return read_file(dir_.path() / "postgres.log");
}

PostgresCluster* test_postgres_cluster(std::string* log) {
    static std::string start_log;
    static const std::unique_ptr<PostgresCluster> cluster =
        PostgresCluster::start(PostgresCluster::Settings{}, start_log);
    if (log) *log = start_log;
    return cluster.get();
}

std::optional<PgRows> pg_query(const std::string& uri, const std::string& sql,
                               const std::vector<std::string>& params, std::string* error) {
    PGconn* connection = PQconnectdb(uri.c_str());
    std::optional<PgRows> rows;
    std::vector<const char*> values;
    for (const auto& param : params) values.push_back(param.c_str());
    PGresult* result = PQstatus(connection) == CONNECTION_OK
                           ? PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()),
                                          nullptr, values.data(), nullptr, nullptr, 0)
                           : nullptr;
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
    PQclear(result);
    PQfinish(connection);
    return rows;
}
