/*
 * Runs the accounts command in a child process and collects what it prints, either over three
 * pipes or on a pseudo-terminal. Both ways build the arguments with command_line, fork, exec in
 * the child, and let the parent poll and drain the output until it ends or kBound has passed. Both
 * then go through finish, which reaps the child, so a run that hangs leaves no process behind.
 */
#include "support/accounts_cli.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/server_process.hpp"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(60);

std::vector<std::string> command_line(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{ZELQUIN_ACCOUNT_SERVER_BINARY, "accounts"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The pointers refer into storage, which must stay alive until execv. That call returns only on
// failure, and _exit then leaves without flushing stdio buffers copied from the parent.
[[noreturn]] void exec_in_child(std::vector<std::string>& storage) {
    std::vector<char*> argv;
    for (auto& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The child is killed first if its output never ended, since waitpid would otherwise block without
// a bound.
int finish(pid_t pid, bool ended) {
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads what is ready on `fd` into `into`; false at its end.
bool drain(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is not the end of the stream; the caller polls again.
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

std::optional<CommandRun> run_accounts(const std::vector<std::string>& arguments,
                                       std::string_view input) {
    int in[2], out[2], err[2];
    // O_CLOEXEC closes the child's original pipe ends at exec, while the dup2 copies stay open.
    // Without it the command would hold the write end of its own input and never see that input
    // end.
    if (pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return std::nullopt;
    auto argv = command_line(arguments);
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        exec_in_child(argv);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The input is small: it fits the pipe, so writing it first cannot block.
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    CommandRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_streams = 2;
    const auto deadline = Clock::now() + kBound;
    while (open_streams > 0 && Clock::now() < deadline) {
        // The 100 ms timeout is there to look at the deadline again while the command is silent.
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // At the end of a stream poll may report POLLHUP without POLLIN, and the read that
            // returns 0 is still needed to notice it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            if (!drain(fds[i].fd, i == 0 ? run.out : run.err)) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream no longer wakes the loop.
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    for (auto& entry : fds)
        if (entry.fd >= 0) ::close(entry.fd);
    // Called before the early return, so that a command that ran out of time is reaped as well.
    run.exit_status = finish(pid, open_streams == 0);
    if (open_streams > 0) return std::nullopt;
    return run;
}

std::optional<CommandRun> run_accounts_on_terminal(const std::vector<std::string>& arguments,
                                                   const std::vector<std::string>& typed) {
    auto argv = command_line(arguments);
    int terminal = -1;
    // The terminal serves as the child's input, output and error output together, so error
    // messages land in out and err stays empty.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return std::nullopt;
    if (pid == 0) exec_in_child(argv);
    CommandRun run;
    std::size_t sent = 0, prompts_seen = 0;
    bool ended = false;
    const auto deadline = Clock::now() + kBound;
    while (!ended && Clock::now() < deadline) {
        pollfd entry{terminal, POLLIN, 0};
        if (::poll(&entry, 1, 100) > 0) ended = !drain(terminal, run.out);  // EIO at the end
        // A prompt ends in ": "; answer each one once.
        std::size_t prompts = 0;
        // Counts over the whole output again, because a read may end between the colon and the
        // space. Once "Password: " is complete the count goes from 0 to 1 and typed[0] is sent.
        for (std::size_t at = 0; (at = run.out.find(": ", at)) != std::string::npos; at += 2)
            ++prompts;
        if (prompts > prompts_seen && sent < typed.size()) {
            prompts_seen = prompts;
            const std::string line = typed[sent++] + "\n";
            // Leaving here keeps ended false, so the child is killed and the caller gets nothing.
            if (::write(terminal, line.data(), line.size()) < 0) break;
        }
    }
    ::close(terminal);
    run.exit_status = finish(pid, ended);
    if (!ended) return std::nullopt;
    return run;
}

}  // namespace server
