#pragma once
// How a program file is started on Linux. The community's two programs are
// Windows executables: on Linux they are handed to `wine` when it is on the
// PATH, with the program's path as wine's only argument; anything else is
// executed directly.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when `file` is a Windows (PE) executable: the "MZ" header whose
// offset at 0x3C points at a "PE\0\0" signature.
bool is_windows_executable(const std::filesystem::path& file);

// The first executable file called `name` in the folders of `search_path`
// (a colon-separated list, as PATH is); empty folders stand for ".".
std::optional<std::filesystem::path> find_executable(std::string_view name,
                                                     std::string_view search_path);

// The argument vector that starts `program`: {wine, program} for a Windows
// executable when `wine` is on the PATH, otherwise {program}.
std::vector<std::string> start_command(const std::filesystem::path& program);

}  // namespace platform
