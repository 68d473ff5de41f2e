/*
 * Turns a linked program binary into a self-checking record and back, and moves that record to and
 * from disk. Writing encodes the whole record in memory, puts it in a temporary file and renames
 * it into place. Reading loads a bounded number of bytes and hands them to the decoder, which
 * walks the fields in the order they were encoded and gives nothing at the first mismatch. Encoder
 * and decoder must agree on field order and widths, so a change to one needs the same change in
 * the other.
 */
#include "ui/gl/gl_program_cache.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace ui {
namespace {

// Record: magic, key length (u32), key, format (u32), binary length (u32),
// binary, checksum of everything before it (u64). Little-endian.
constexpr std::array<std::uint8_t, 8> kMagic = {'Z', 'L', 'G', 'L', 'P', 'R', 'G', '1'};
constexpr std::size_t kMaxKeyBytes = 1u << 16;

// FNV-1a, 64 bits: catches a damaged or truncated file, which is all it is for
// (the file is the user's own; it guards against accidents, not against them).
std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A cursor over the stored bytes that checks each step against what is left. A failed take returns
// nothing and does not move, and the parts handed out are views into the caller's buffer, not
// copies.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
        // Compares with the remainder instead of adding count to the offset, since that sum could
        // wrap for a huge count. The offset never passes the size, so the subtraction can't go
        // below zero.
        if (count > bytes_.size() - offset_) return std::nullopt;
        const auto part = bytes_.subspan(offset_, count);
        offset_ += count;
        return part;
    }
    std::optional<std::uint64_t> number(std::size_t width) {
        const auto part = take(width);
        if (!part) return std::nullopt;
        std::uint64_t value = 0;
        // Each byte is widened to 64 bits before the shift, as shifting an int by 32 or more is
        // undefined. The bytes 00 01 00 00 give 256; width must be at most 8.
        for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{(*part)[i]} << (8 * i);
        return value;
    }
    std::size_t offset() const { return offset_; }
    bool at_end() const { return offset_ == bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::vector<std::uint8_t> encode_program_binary(std::string_view key, const ProgramBinary& binary) {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    put_u32(out, static_cast<std::uint32_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    put_u32(out, binary.format);
    put_u32(out, static_cast<std::uint32_t>(binary.bytes.size()));
    out.insert(out.end(), binary.bytes.begin(), binary.bytes.end());
    // The sum is computed before put_u64 appends anything, so it covers everything up to here and
    // not itself.
    put_u64(out, checksum(out));
    return out;
}

std::optional<ProgramBinary> decode_program_binary(std::span<const std::uint8_t> stored,
                                                   std::string_view key) {
    Reader reader(stored);
    const auto magic = reader.take(kMagic.size());
    if (!magic || !std::equal(magic->begin(), magic->end(), kMagic.begin())) return std::nullopt;
    const auto key_length = reader.number(4);
    if (!key_length || *key_length > kMaxKeyBytes) return std::nullopt;
    const auto stored_key = reader.take(*key_length);
    const auto wanted_key = as_bytes(key);
    // The four-iterator form also compares lengths, so a key that is merely the beginning of the
    // other doesn't match.
    if (!stored_key ||
        !std::equal(stored_key->begin(), stored_key->end(), wanted_key.begin(), wanted_key.end()))
        return std::nullopt;
    const auto format = reader.number(4);
    const auto length = reader.number(4);
    if (!format || !length || *length == 0 || *length > MAX_PROGRAM_BINARY_BYTES)
        return std::nullopt;
    const auto bytes = reader.take(*length);
    if (!bytes) return std::nullopt;
    // Marks where the summed part ends, and so must be taken before the checksum is read.
    const std::size_t summed = reader.offset();
    const auto stored_sum = reader.number(8);
    // Bytes left over after the checksum make the record invalid too.
    if (!stored_sum || !reader.at_end() || *stored_sum != checksum(stored.first(summed)))
        return std::nullopt;
    return ProgramBinary{static_cast<std::uint32_t>(*format), {bytes->begin(), bytes->end()}};
}

std::optional<ProgramBinary> read_program_binary(const std::filesystem::path& file,
                                                 std::string_view key) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // No more than the largest record that could be valid, plus one byte to
    // tell a longer file from it.
    const std::size_t limit = kMagic.size() + 4 + key.size() + 8 + MAX_PROGRAM_BINARY_BYTES + 8 + 1;
    std::vector<std::uint8_t> stored;
    std::array<char, 16384> chunk{};
    while (stored.size() < limit) {
        in.read(chunk.data(), chunk.size());
        if (in.gcount() <= 0) break;
        // The last read usually comes up short and sets the stream's fail state, but gcount still
        // reports what arrived; the read after it yields 0 and ends the loop.
        stored.insert(stored.end(), chunk.data(), chunk.data() + in.gcount());
    }
    // The limit lies one byte past the largest valid record, so reaching it already means the file
    // is too long.
    if (stored.size() >= limit) return std::nullopt;
    return decode_program_binary(stored, key);
}

bool write_program_binary(const std::filesystem::path& file, std::string_view key,
                          const ProgramBinary& binary) {
    // The same size bounds as in decoding, so no binary is written that a later read would refuse
    // for its size.
    if (binary.bytes.empty() || binary.bytes.size() > MAX_PROGRAM_BINARY_BYTES) return false;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    // A name drawn at random, so that two launchers starting at once never
    // write into one temporary file.
    std::random_device random;
    std::filesystem::path temporary = file;
    temporary += ".tmp-" + std::to_string(random()) + "-" + std::to_string(random());
    const auto record = encode_program_binary(key, binary);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(record.data()),
                  static_cast<std::streamsize>(record.size()));
        // Closed before the check because buffered bytes may only reach the disk here, and a full
        // disk would otherwise go unnoticed.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // Replaces an existing record. The temporary name extends the target's own path, so both lie
    // in one folder.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace ui
