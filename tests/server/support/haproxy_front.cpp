/*
 * Adapts a shipped HAProxy configuration to loopback ports and runs HAProxy with it as a child
 * process. start picks a port, writes the configuration, spawns the program and returns the object
 * once a connection to that port succeeds. The object then owns the process until its destructor
 * stops it, and its log is read back from a file in its own folder.
 */
#include "support/haproxy_front.hpp"

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.hpp"
#include "support/tls_test_client.hpp"

namespace server {

namespace {

bool replace_once(std::string& text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

}  // namespace

// Works line by line and then by two replacements, and gives an empty string unless all the
// expected lines were there, so a changed configuration cannot slip through half adapted.
std::string haproxy_test_config(std::string_view shipped, std::uint16_t front_port,
                                const std::vector<std::uint16_t>& server_ports) {
    std::istringstream lines{std::string(shipped)};
    std::string config;
    std::string servers;
    for (std::size_t i = 0; i < server_ports.size(); ++i)
        servers += "    server accounts" + std::to_string(i + 1) +
                   " 127.0.0.1:" + std::to_string(server_ports[i]) + "\n";
    int server_lines = 0, dropped = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("    server accounts")) {
            // The first shipped server line is replaced by the whole generated list and the later
            // ones are dropped, so the number of servers need not match.
            if (server_lines++ == 0) config += servers;
        } else if (line == "    user haproxy" || line == "    group haproxy" ||
                   line == "    chroot /var/lib/haproxy") {
            ++dropped;
        } else {
            config += line + "\n";
        }
    }
    const bool changed =
        server_lines > 0 && dropped == 3 &&
        replace_once(config, "bind 0.0.0.0:6678", "bind 127.0.0.1:" + std::to_string(front_port)) &&
        replace_once(config, " inter 5s ", " inter 200ms ");
    return changed ? config : std::string();
}

std::unique_ptr<HaproxyFront> HaproxyFront::start(const std::vector<std::uint16_t>& server_ports,
                                                  std::string& log) {
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<HaproxyFront> front(new HaproxyFront());
    const std::string folder = front->dir_.path();
    const std::string shipped = read_text_file(ZELQUIN_HAPROXY_CONFIG);
    // The port is free when chosen but may be taken before HAProxy binds it, so a failed start is
    // tried again with a new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        front->port_ = free_loopback_port();
        const std::string config = haproxy_test_config(shipped, front->port_, server_ports);
        // Trying again would not help here, as the shipped text stays the same.
        if (config.empty()) {
            log = "server/deploy/haproxy.cfg no longer has the lines that the test adapts";
            return nullptr;
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before HAProxy reads it.
        std::ofstream(folder + "/haproxy.cfg") << config;
        // -db: stay in the foreground, so that the test owns the process.
        front->pid_ = spawn_child({"/usr/sbin/haproxy", "-db", "-f", folder + "/haproxy.cfg"},
                                  RunAs{}, folder, folder + "/haproxy.log");
        if (front->pid_ < 0) break;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // A bound of zero makes this a quick look at whether HAProxy has exited, which ends the
        // wait early instead of after 30 s.
        while (std::chrono::steady_clock::now() < deadline &&
               !wait_child(front->pid_, std::chrono::seconds(0))) {
            if (connect_loopback(front->port_).valid()) return front;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop_child(front->pid_, SIGKILL, std::chrono::seconds(10));
        front->pid_ = -1;
    }
    // The log file is opened for appending, so it holds the output of all the attempts.
    log = "haproxy did not start:\n" + front->log();
    return nullptr;
}

HaproxyFront::~HaproxyFront() {
    // pid_ is -1 when no process was started or the last attempt was already stopped. Members are
    // destroyed after this body, so dir_ outlasts the wait for HAProxy to end.
    if (pid_ >= 0) stop_child(pid_, SIGTERM, std::chrono::seconds(30));
}

std::string HaproxyFront::log() const {
    return read_text_file(dir_.path() / "haproxy.log");
}

bool HaproxyFront::wait_for_log(std::string_view text, std::chrono::seconds bound) const {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Reads the whole file anew each time and looks at least once, even with a bound of zero.
    while (log().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace server
