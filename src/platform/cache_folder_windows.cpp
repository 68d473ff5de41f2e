// The user's local (not roaming) application data: caches stay on the machine
// whose graphics driver they were made for.
#include <cstdlib>

#include "platform/cache_folder.hpp"

namespace platform {

std::optional<std::filesystem::path> launcher_cache_folder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || local[0] == L'\0') return std::nullopt;
    std::filesystem::path path(local);
    if (!path.is_absolute()) return std::nullopt;
    return path / L"Zelquin Launcher" / L"cache";
}

}  // namespace platform
