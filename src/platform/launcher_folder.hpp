#pragma once
#include <filesystem>
#include <optional>

namespace platform {

// The folder that holds the running launcher's executable, as an absolute
// path. Taken from the operating system's path of the executable, never from
// the working directory. Nothing when the system cannot tell.
std::optional<std::filesystem::path> launcher_folder();

}  // namespace platform
