#pragma once
#include <filesystem>
#include <optional>

namespace platform {

// The launcher's own folder among the user's caches, for what the launcher
// can make again but keeps to start faster: under $XDG_CACHE_HOME (or
// ~/.cache) on Linux, under %LOCALAPPDATA% on Windows. Only the path: the
// folder may not exist yet. Nothing when the environment names no such place.
std::optional<std::filesystem::path> launcher_cache_folder();

}  // namespace platform
