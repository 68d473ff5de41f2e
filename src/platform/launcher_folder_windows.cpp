// The launcher's folder on Windows, from the module path in wide characters,
// so that a folder whose name has characters outside the ANSI code page works.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/launcher_folder.hpp"

namespace platform {

std::optional<std::filesystem::path> launcher_folder() {
    // The path may be longer than MAX_PATH (long-path aware systems): grow
    // the buffer until the whole path fits.
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() >= 32'768) return std::nullopt;  // the longest path Windows has
        buffer.resize(buffer.size() * 2);
    }
    const std::filesystem::path executable(buffer);
    if (!executable.is_absolute() || !executable.has_parent_path()) return std::nullopt;
    return executable.parent_path();
}

}  // namespace platform
