/*
 * Observes other processes from outside, by polling. One half scans /proc for the children of a
 * process and repeats the scan until none is still running; the other writes scripts and waits for
 * the lines that started programs put in files. Both waits return what they last saw when time
 * runs out, so the caller has to check the result.
 */
#include "support/process_probe.hpp"

#include <fstream>
#include <sstream>
#include <thread>

namespace process_probe {

namespace fs = std::filesystem;

std::vector<Child> children_of(pid_t parent) {
    std::vector<Child> children;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Process folders have purely numeric names; entries such as "self" are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;  // ended meanwhile
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // Starting after the last parenthesis, "12 (a) b) S 7" leaves " S 7": state S, parent 7.
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) children.push_back({static_cast<pid_t>(std::stol(name)), state});
    }
    return children;
}

Settled settle_children(pid_t parent, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Built anew on each pass, so a zombie reaped since the last scan is not reported.
        Settled result{true, {}};
        for (const Child& child : children_of(parent)) {
            if (child.state == 'Z')
                result.zombies.push_back(child);
            else
                result.settled = false;
        }
        // The clock is checked after the scan, so even a zero limit gets one full look.
        if (result.settled || std::chrono::steady_clock::now() > deadline) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> read_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    // A missing file gives no lines, and a last line without a newline counts too.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> wait_for_lines(const fs::path& file, std::size_t lines,
                                        std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto found = read_lines(file);
        if (found.size() >= lines || std::chrono::steady_clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void write_script(const fs::path& file, const std::string& body) {
    {
        // The inner scope closes the file before the script can be started; Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream out(file);
        out << "#!/bin/sh\n" << body;
    }
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace process_probe
