#pragma once
// What the process tests look at: the children of a process and their states
// (from /proc), and files that started programs leave behind.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace process_probe {

struct Child {
    pid_t pid;
    char state;  // as in /proc/<pid>/stat: 'Z' for a zombie
};

// Every process whose parent is `parent`.
std::vector<Child> children_of(pid_t parent);

// Waits until every child of `parent` has either ended and been reaped or
// become a zombie (a zombie stays one: nobody will reap it), then returns the
// zombies. Children still running after `limit` count as not settled: the
// returned `settled` is false then.
struct Settled {
    bool settled;
    std::vector<Child> zombies;
};
Settled settle_children(pid_t parent, std::chrono::seconds limit);

// Waits until `file` exists and holds at least `lines` lines; its lines then.
std::vector<std::string> wait_for_lines(const std::filesystem::path& file, std::size_t lines,
                                        std::chrono::seconds limit);

std::vector<std::string> read_lines(const std::filesystem::path& file);

// Writes an executable shell script.
void write_script(const std::filesystem::path& file, const std::string& body);

}  // namespace process_probe
