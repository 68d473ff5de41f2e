#include <SDL.h>

#include <memory>
#include <string>

#include "platform/launcher_folder.hpp"

namespace platform {

std::optional<std::filesystem::path> launcher_folder() {
    // SDL asks the system for the executable's own path (/proc/self/exe,
    // GetModuleFileNameW, ...) and gives its folder, UTF-8, with a trailing
    // separator.
    const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
    if (!base || base.get()[0] == '\0') return std::nullopt;
    const std::string utf8(base.get());
    std::filesystem::path folder(std::u8string(utf8.begin(), utf8.end()));
    if (!folder.has_filename()) folder = folder.parent_path();  // drop the trailing separator
    if (!folder.is_absolute() || folder.empty()) return std::nullopt;
    return folder;
}

}  // namespace platform
