#pragma once
// The built zelquin-account-server run as a child process, with its stderr
// captured. Started on an ephemeral port: the port is read from its
// "listening on" line.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace server {

class ServerProcess {
  public:
    // Starts the server with `arguments` and waits (bounded) until it listens.
    // Nothing when it cannot start or does not listen; `log` then holds its stderr.
    // With `inherit_ignored_stop_signals`, the server starts with SIGINT and
    // SIGTERM ignored, as a shell starts a background job.
    static std::unique_ptr<ServerProcess> start(const std::vector<std::string>& arguments,
                                                std::string* log = nullptr,
                                                bool inherit_ignored_stop_signals = false);
    ~ServerProcess();  // kills the server if it still runs
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }

    void send_signal(int signal_number) const;
    // The exit status once the process has ended (bounded wait), -1 when it
    // did not exit normally, nothing when it still runs after `bound`.
    std::optional<int> wait_exit(std::chrono::seconds bound = std::chrono::seconds(20));
    // SIGTERM, then wait_exit.
    std::optional<int> stop();

    std::string log() const;
    // Waits until the log holds `count` occurrences of `text`; false after `bound`.
    bool wait_for_log(std::string_view text, std::size_t count = 1,
                      std::chrono::seconds bound = std::chrono::seconds(20)) const;

  private:
    ServerProcess() = default;
    void read_stderr(int fd);

    pid_t pid_ = -1;
    bool exited_ = false;
    int exit_status_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable log_grew_;
    std::string log_;
    std::thread reader_;
};

// Runs the server to its end (for command-line errors and start-up failures):
// exit status and stderr, or nothing if it did not end within the bound.
struct FinishedRun {
    int exit_status = -1;
    std::string output;  // stdout and stderr
};
std::optional<FinishedRun> run_server_to_end(const std::vector<std::string>& arguments);

std::size_t count_occurrences(std::string_view haystack, std::string_view needle);

// A process's CPU time so far (user + system, all its threads), from /proc;
// nothing when it cannot be read.
std::optional<double> cpu_seconds(pid_t pid);

}  // namespace server
