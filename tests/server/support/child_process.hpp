#pragma once
// Helper programs of the tests (PostgreSQL, HAProxy) run as children: output
// to a log file, optionally as another user, and ended by the kernel with
// SIGQUIT if the test program dies first, so none outlives a crashed test.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct RunAs {
    bool switch_user = false;  // only possible as root
    uid_t uid = 0;
    gid_t gid = 0;
};

// Starts `arguments` (argv[0] a full path) in `folder` with stdout and stderr
// appended to `log_path`; its pid, or -1.
pid_t spawn_child(const std::vector<std::string>& arguments, const RunAs& user,
                  const std::string& folder, const std::string& log_path);

// The child's exit status (-1 when a signal ended it), or nothing when it
// still runs after `bound`.
std::optional<int> wait_child(pid_t pid, std::chrono::seconds bound);

// Sends `signal_number`, waits up to `bound`, then kills; false only if it
// could not be reaped even then.
bool stop_child(pid_t pid, int signal_number, std::chrono::seconds bound);

// A loopback TCP port that was free a moment ago.
std::uint16_t free_loopback_port();

std::string read_text_file(const std::string& path);

}  // namespace server
