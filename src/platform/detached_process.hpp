#pragma once
#include <filesystem>

namespace platform {

// Starts `program` with no arguments in `working_folder`, with the launcher's
// environment and standard streams, and lets it go: the launcher keeps no
// handle to it, never waits for it and never reads its exit status; it runs
// on after the launcher ends. A start that fails does so silently.
void start_detached_process(const std::filesystem::path& program,
                            const std::filesystem::path& working_folder);

}  // namespace platform
