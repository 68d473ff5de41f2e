/*
 * Starts helper programs, waits for them with a time limit and stops them, by a chosen signal
 * first and by SIGKILL if that is not enough. The pid from spawn_child is the sole handle:
 * wait_child reaps it, and stop_child builds on wait_child. Two small helpers find a port for such
 * a program and read its log.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace server {

pid_t spawn_child(const std::vector<std::string>& arguments, const RunAs& user,
                  const std::string& folder, const std::string& log_path) {
    // Copied and turned into pointers before the fork, because allocating memory in the child
    // could deadlock if another thread held the allocator's lock.
    std::vector<std::string> storage = arguments;
    std::vector<char*> argv;
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return -1;
    // Noted before the fork. If the parent dies before the child has asked for its death signal,
    // that signal never comes, but getppid then differs from this value and the child exits.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(log, STDOUT_FILENO) < 0 ||
            ::dup2(log, STDERR_FILENO) < 0)
            ::_exit(126);
        // Groups go first and the user last, since after setuid the process may no longer change
        // its groups.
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
    // A pid says only that the fork worked. A failed setup or exec shows up later, as exit status
    // 126 or 127 from wait_child.
    return pid;
}

std::optional<int> wait_child(pid_t pid, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // No such child, for example because it was reaped already: reported as ended, not as
        // still running.
        if (result < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool stop_child(pid_t pid, int signal_number, std::chrono::seconds bound) {
    ::kill(pid, signal_number);
    // Tests whether there is a status, not its value, so exit status 0 counts as ended too.
    if (wait_child(pid, bound)) return true;
    ::kill(pid, SIGKILL);
    return wait_child(pid, std::chrono::seconds(10)).has_value();
}

std::uint16_t free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    // The address asks for port 0, so the kernel picks a free one and getsockname tells which. On
    // failure the result is 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

std::string read_text_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace server
