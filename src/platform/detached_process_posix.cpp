#include <errno.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/detached_process.hpp"
#include "platform/wine_command.hpp"

namespace platform {

// A double fork: the launcher's child starts a new session, forks the program
// and exits at once, and the launcher reaps that child before returning. The
// program is then nobody's child but init's, which reaps it when it ends, so
// it never lingers as a zombie of the launcher, and it does not share the
// launcher's session, so closing the launcher's terminal leaves it running.
// A Windows executable goes through wine when wine is on the PATH.
void start_detached_process(const std::filesystem::path& program,
                            const std::filesystem::path& working_folder) {
    // Everything the children need is prepared before the fork: between fork
    // and exec only async-signal-safe calls are allowed.
    std::vector<std::string> command = platform::start_command(program);
    const std::string folder = working_folder.string();
    std::vector<char*> argv;
    for (auto& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        if (chdir(folder.c_str()) != 0) _exit(127);
#if defined(__linux__)
        // Only the standard streams are handed on: the window system's
        // connection and any open sockets stay the launcher's own.
        close_range(3, ~0U, 0);
#endif
        execv(argv[0], argv.data());  // the launcher's environment
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace platform
