/*
 * Spawns the server binary with its output on a pipe and follows it through that pipe. For a
 * ServerProcess, a reader thread appends the output to log_ under mutex_ and signals log_grew_,
 * which start() uses to find the port and wait_for_log() to find text. exited_ records that the
 * process was reaped, after which its pid must not be used. run_server_to_end() needs no thread:
 * it reads the pipe itself until the server ends.
 */
#include "support/server_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Spawns the server with stdout and stderr on a new pipe; returns the pid and
// the pipe's reading end (close-on-exec, so no other child keeps it open).
std::optional<std::pair<pid_t, int>> spawn_server(const std::vector<std::string>& arguments,
                                                  bool ignore_stop_signals = false) {
    int pipe_fds[2];
    // Close-on-exec covers both ends, while the copies that dup2 makes as stdout and stderr stay
    // open in the server.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<std::string> argv_storage{ZELQUIN_ACCOUNT_SERVER_BINARY};
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    // posix_spawn wants a null-terminated array of mutable pointers. They point into argv_storage,
    // which must not change after this.
    std::vector<char*> argv;
    for (auto& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    pid_t pid = -1;
    struct sigaction ignore {
    }, old_int{}, old_term{};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, so the test program ignores both for the moment
    // of the spawn and then restores its own handling. Other threads share these settings during
    // that time.
    if (ignore_stop_signals) {
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGTERM, &ignore, &old_term);
    }
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (ignore_stop_signals) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGTERM, &old_term, nullptr);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        return std::nullopt;
    }
    return std::pair{pid, pipe_fds[0]};
}

// Gives the exit code of a normal exit and -1 for an end by a signal, such as SIGKILL.
std::optional<int> decode_status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The port of "listening on ADDRESS:PORT" in the log, if it is there yet.
std::optional<std::uint16_t> listening_port(const std::string& log) {
    const std::string marker = "listening on ";
    const auto at = log.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const auto end = log.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    // Searching backwards from the line's end finds the colon before the port even when the
    // address has colons itself: "[::1]:40123" gives 40123.
    const auto colon = log.rfind(':', end);
    std::uint16_t port = 0;
    const auto [ptr, ec] = std::from_chars(log.data() + colon + 1, log.data() + end, port);
    if (ec != std::errc{} || ptr != log.data() + end) return std::nullopt;
    return port;
}

}  // namespace

// Matches do not overlap, as each search resumes behind the last match: "aa" occurs twice in
// "aaaa".
std::size_t count_occurrences(std::string_view haystack, std::string_view needle) {
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}

std::unique_ptr<ServerProcess> ServerProcess::start(const std::vector<std::string>& arguments,
                                                    std::string* log,
                                                    bool inherit_ignored_stop_signals) {
    const auto spawned = spawn_server(arguments, inherit_ignored_stop_signals);
    if (!spawned) return nullptr;
    std::unique_ptr<ServerProcess> server(new ServerProcess());
    server->pid_ = spawned->first;
    // The thread holds a plain pointer to the object, which stays valid because the destructor
    // joins the thread before the members go away.
    server->reader_ = std::thread([s = server.get(), fd = spawned->second] { s->read_stderr(fd); });

    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // Declared after server, so on the failure path the lock is released before the destructor
    // runs. The destructor joins the reader, which may need this mutex to finish.
    std::unique_lock lock(server->mutex_);
    std::optional<std::uint16_t> port;
    server->log_grew_.wait_until(lock, deadline, [&] {
        port = listening_port(server->log_);
        return port.has_value();
    });
    if (!port) {
        if (log) *log = server->log_;
        return nullptr;  // the destructor kills and reaps it
    }
    server->port_ = *port;
    return server;
}

// Runs on the reader thread until the pipe reports its end, which comes once no process holds the
// writing end. The lock covers only the append, so a blocking read never holds up log() or a
// waiting test.
void ServerProcess::read_stderr(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        {
            std::lock_guard lock(mutex_);
            log_.append(buffer, static_cast<std::size_t>(n));
        }
        log_grew_.notify_all();
    }
    ::close(fd);
}

// The kill has to come before the join, because the reader ends only when the server's end of the
// pipe closes. A process already reaped is left alone, as its pid may belong to another by then.
ServerProcess::~ServerProcess() {
    if (!exited_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (reader_.joinable()) reader_.join();
}

void ServerProcess::send_signal(int signal_number) const {
    ::kill(pid_, signal_number);
}

// Polls every 10 ms without blocking and looks at least once, even with a bound of zero. The
// status is kept, so later calls return it at once: a process can be reaped only once.
std::optional<int> ServerProcess::wait_exit(std::chrono::seconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!exited_) {
        int status = 0;
        const pid_t result = ::waitpid(pid_, &status, WNOHANG);
        if (result == pid_) {
            exited_ = true;
            exit_status_ = *decode_status(status);
            break;
        }
        if (Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exit_status_;
}

std::optional<int> ServerProcess::stop() {
    if (!exited_) send_signal(SIGTERM);
    return wait_exit();
}

std::string ServerProcess::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

// Counts over the whole log since the start, not just what arrives during the call. To wait for a
// second "saved" line after a first one, ask for a count of 2.
bool ServerProcess::wait_for_log(std::string_view text, std::size_t count,
                                 std::chrono::seconds bound) const {
    std::unique_lock lock(mutex_);
    return log_grew_.wait_for(lock, bound, [&] { return count_occurrences(log_, text) >= count; });
}

std::optional<FinishedRun> run_server_to_end(const std::vector<std::string>& arguments) {
    const auto spawned = spawn_server(arguments);
    if (!spawned) return std::nullopt;
    const auto [pid, fd] = *spawned;
    FinishedRun run;
    bool ended = false;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    char buffer[4096];
    while (Clock::now() < deadline) {  // the pipe ends when the server exits
        pollfd entry{fd, POLLIN, 0};
        // Waits in slices of 100 ms, so that a silent server cannot keep the loop from seeing its
        // deadline.
        if (::poll(&entry, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // A server that outlives the deadline is killed, so the waitpid below returns and leaves no
    // zombie; its output is then dropped.
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit_status = *decode_status(status);
    if (!ended) return std::nullopt;
    return run;
}

std::optional<double> cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may hold spaces or parentheses itself, so fields
    // are counted from the last one. Skipping ") " starts the stream at field 3, the state.
    const auto after_name = text.rfind(')');
    if (after_name == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(after_name + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index)
        if (index >= 14) ticks += std::stod(field);  // utime, stime
    // With 100 ticks a second, a utime of 150 and an stime of 50 give 2.0 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace server
