#pragma once
// A linked shader program as the graphics driver hands it out
// (glGetProgramBinary), kept in a file so that later starts load it instead of
// compiling the shaders again. The file carries the key the binary was made
// under (the driver's names and the shader sources) and a checksum: a binary
// made for another driver or other sources, or a damaged file, is never handed
// to the driver.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ui {

struct ProgramBinary {
    std::uint32_t format = 0;  // the driver's binary format enum
    std::vector<std::uint8_t> bytes;
};

// Larger stored binaries are refused (a program of two small shaders takes a
// few kilobytes).
inline constexpr std::size_t MAX_PROGRAM_BINARY_BYTES = 16u << 20;

std::vector<std::uint8_t> encode_program_binary(std::string_view key, const ProgramBinary& binary);
// The binary stored under `key`; nothing for another key, a damaged or
// truncated record, or anything that is not such a record.
std::optional<ProgramBinary> decode_program_binary(std::span<const std::uint8_t> stored,
                                                   std::string_view key);

// The file's binary for `key`; nothing when there is no such file or it holds
// no binary for that key.
std::optional<ProgramBinary> read_program_binary(const std::filesystem::path& file,
                                                 std::string_view key);
// Writes the record through a temporary file in the same folder, made first
// if missing, and a rename, so that a launcher starting meanwhile reads the
// old record or the new one, never half of one. False when it cannot.
bool write_program_binary(const std::filesystem::path& file, std::string_view key,
                          const ProgramBinary& binary);

}  // namespace ui
