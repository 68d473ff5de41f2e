#include <cstdlib>

#include "platform/cache_folder.hpp"

namespace platform {
namespace {

// The XDG base directory rules: a relative path in the variable is ignored.
std::optional<std::filesystem::path> absolute_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> launcher_cache_folder() {
    if (auto caches = absolute_from_environment("XDG_CACHE_HOME"))
        return *caches / "zelquin-launcher";
    if (auto home = absolute_from_environment("HOME")) return *home / ".cache" / "zelquin-launcher";
    return std::nullopt;
}

}  // namespace platform
