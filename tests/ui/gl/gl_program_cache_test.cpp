// The stored shader program binary: what comes back from the file is exactly
// what was stored under the same key, and anything else (another key, damage,
// truncation, a foreign file) gives nothing, so the driver is never handed it.
#include "ui/gl/gl_program_cache.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace {

using ui::decode_program_binary;
using ui::encode_program_binary;
using ui::ProgramBinary;
using ui::read_program_binary;
using ui::write_program_binary;

const std::string kKey =
    "Mesa\nllvmpipe (LLVM 15.0.6, 256 bits)\n4.5 (Compatibility Profile) Mesa 22.3.6\n#version 130 "
    "...";

// The byte values run 3, 10, 17 and so on and wrap at 256: i = 37 gives 262, stored as 6. As 7 and
// 256 share no factor, no value repeats within 256 bytes, so lost or shifted bytes show up in a
// comparison.
ProgramBinary sample_binary() {
    ProgramBinary binary;
    binary.format = 0x8740;
    for (int i = 0; i < 5000; ++i) binary.bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    return binary;
}

// ASSERT_TRUE returns from this helper alone when there is no value, which keeps the dereferences
// below it from running; the calling test carries on.
void expect_same(const std::optional<ProgramBinary>& got, const ProgramBinary& want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->format, want.format);
    EXPECT_EQ(got->bytes, want.bytes);
}

TEST(ProgramBinaryRecord, ComesBackUnderItsOwnKeyOnly) {
    const ProgramBinary binary = sample_binary();
    const auto record = encode_program_binary(kKey, binary);
    expect_same(decode_program_binary(record, kKey), binary);
    // Another driver version, another renderer, or other shader sources.
    const std::vector<std::string> others = {
        kKey + " ", kKey.substr(0, kKey.size() - 1), std::string(),
        "Mesa\nllvmpipe (LLVM 16.0.0, 256 bits)\n4.5 (Compatibility Profile) Mesa 23.0.0\n#version "
        "130 ..."};
    // The key with a blank added and the key less its last character share a long prefix with the
    // right one, so they catch a comparison that stops at the shorter length.
    for (const std::string& other : others)
        EXPECT_FALSE(decode_program_binary(record, other)) << other;
}

TEST(ProgramBinaryRecord, DamagedOrForeignRecordsGiveNothing) {
    const auto record = encode_program_binary(kKey, sample_binary());
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // The offsets take a record to be 8 bytes of magic, 4 of key length, the key, 4 of format, the
    // binary's length, the binary and an 8-byte checksum, so a change to the encoder's layout must
    // be followed here. Writing 0x7f into byte 3 of a little-endian length makes it at least
    // 0x7f000000, far beyond these few thousand bytes.
    const std::vector<Case> cases = {
        {"empty file", [](auto& r) { r.clear(); }},
        {"cut inside the header", [](auto& r) { r.resize(6); }},
        {"cut inside the binary", [](auto& r) { r.resize(r.size() / 2); }},
        {"checksum missing", [](auto& r) { r.resize(r.size() - 8); }},
        {"one byte more", [](auto& r) { r.push_back(0); }},
        {"a bit flipped in the binary", [](auto& r) { r[r.size() / 2] ^= 0x10; }},
        {"a bit flipped in the checksum", [](auto& r) { r.back() ^= 0x01; }},
        {"another magic", [](auto& r) { r[0] = 'X'; }},
        {"format changed", [&](auto& r) { r[8 + 4 + kKey.size()] ^= 0x01; }},
        {"length beyond the file", [&](auto& r) { r[8 + 4 + kKey.size() + 4 + 3] = 0x7f; }},
        {"key length beyond the file", [](auto& r) { r[8 + 3] = 0x7f; }},
        {"text instead of a record",
         [](auto& r) {
             r.assign({'h', 'e', 'l', 'l', 'o', '\n'});
         }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one kind of damage must be enough to have the record
        // refused.
        auto damaged = record;
        c.damage(damaged);
        EXPECT_FALSE(decode_program_binary(damaged, kKey)) << c.what;
    }
}

TEST(ProgramBinaryRecord, AnEmptyBinaryIsNeitherWrittenNorRead) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "gl-program.bin";
    EXPECT_FALSE(write_program_binary(file, kKey, ProgramBinary{0x8740, {}}));
    EXPECT_FALSE(std::filesystem::exists(file));
    // Encoding directly goes round the writer's refusal, so this checks that decoding refuses an
    // empty binary by itself.
    EXPECT_FALSE(
        decode_program_binary(encode_program_binary(kKey, ProgramBinary{0x8740, {}}), kKey));
}

TEST(ProgramBinaryFile, WrittenIntoAFolderMadeForItAndReadBack) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "caches" / "zelquin-launcher" / "gl-program.bin";
    EXPECT_FALSE(read_program_binary(file, kKey));  // no file yet
    const ProgramBinary first = sample_binary();
    ASSERT_TRUE(write_program_binary(file, kKey, first));
    expect_same(read_program_binary(file, kKey), first);
    EXPECT_FALSE(read_program_binary(file, "another key"));

    // Rewritten in place: the new record replaces the old, and no temporary
    // file is left beside it.
    ProgramBinary second = first;
    // Shorter than the first, so an overwrite that left the old tail in place would be noticed:
    // bytes after the record make it invalid.
    second.bytes.resize(100);
    ASSERT_TRUE(write_program_binary(file, kKey, second));
    expect_same(read_program_binary(file, kKey), second);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(ProgramBinaryFile, AnOversizedFileIsNotReadWhole) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "gl-program.bin";
    auto record = encode_program_binary(kKey, sample_binary());
    // A valid record stays at the front and zeros follow, so the size exceeds the limit by the
    // record's length plus 64.
    record.resize(ui::MAX_PROGRAM_BINARY_BYTES + record.size() + 64, 0);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()),
               static_cast<std::streamsize>(record.size()));
    EXPECT_FALSE(read_program_binary(file, kKey));
}

TEST(ProgramBinaryFile, AFolderThatCannotBeMadeIsReportedNotThrown) {
    testing_support::TempDir dir;
    const auto blocker = dir.path() / "not-a-folder";
    std::ofstream(blocker) << "a file where the folder should be";
    // A path below a plain file cannot become a folder, whatever the permissions. An exception
    // here would fail the test just as a true result would.
    EXPECT_FALSE(write_program_binary(blocker / "gl-program.bin", kKey, sample_binary()));
}

}  // namespace
