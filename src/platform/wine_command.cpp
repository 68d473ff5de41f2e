/*
 * Works out the argument vector that starts a program, without starting it. start_command checks
 * the file's headers first and searches PATH for wine when they are those of a PE file. A file
 * that cannot be read, or a wine that is not found, leaves the program's path as the single
 * argument.
 */
#include "platform/wine_command.hpp"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

// A PE header further in than this is not one that a real program has.
constexpr std::uint32_t kLargestHeaderOffset = 1u << 20;

}  // namespace

bool is_windows_executable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 0x40> dos{};
    if (!in.read(reinterpret_cast<char*>(dos.data()), dos.size())) return false;
    if (dos[0] != 'M' || dos[1] != 'Z') return false;
    // The offset is stored little-endian: bytes 80 00 00 00 give 0x80. Values below 0x40 would
    // point back into the header just read.
    const std::uint32_t offset = std::uint32_t{dos[0x3C]} | std::uint32_t{dos[0x3D]} << 8 |
                                 std::uint32_t{dos[0x3E]} << 16 | std::uint32_t{dos[0x3F]} << 24;
    if (offset < dos.size() || offset > kLargestHeaderOffset) return false;
    std::array<char, 4> signature{};
    if (!in.seekg(offset) || !in.read(signature.data(), signature.size())) return false;
    return signature == std::array<char, 4>{'P', 'E', '\0', '\0'};
}

std::optional<std::filesystem::path> find_executable(std::string_view name,
                                                     std::string_view search_path) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    // The `<=` lets a trailing colon count as one last empty folder: "/bin:" tries "/bin", then
    // ".".
    for (std::size_t begin = 0; begin <= search_path.size();) {
        std::size_t end = search_path.find(':', begin);
        if (end == std::string_view::npos) end = search_path.size();
        const std::string_view folder = search_path.substr(begin, end - begin);
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : std::string(folder)) / std::string(name);
        // With an error code, a missing or unreadable folder is passed over instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        begin = end + 1;
    }
    return std::nullopt;
}

std::vector<std::string> start_command(const std::filesystem::path& program) {
    if (is_windows_executable(program)) {
        const char* path = std::getenv("PATH");
        if (const auto wine = find_executable("wine", path ? path : "")) {
            return {wine->string(), program.string()};
        }
    }
    return {program.string()};
}

}  // namespace platform
