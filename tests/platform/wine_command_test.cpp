// Telling a Windows executable from other program files, and finding wine on
// a search path, on small files written by the test.
#include "platform/wine_command.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A DOS header whose 32-bit little-endian field at 0x3C holds `offset`.
std::string dos_header(std::uint32_t offset) {
    // 0x40 is 64 bytes, the smallest header that holds the whole offset field, which fills its
    // last four bytes from 0x3C to 0x3F.
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Lowest byte first: an offset of 0x80 is stored as 80 00 00 00.
    for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    return bytes;
}

// That header followed by `tail` at `offset` (zeros in between).
std::string dos_header(std::uint32_t offset, const std::string& tail) {
    std::string bytes = dos_header(offset);
    // Only ever grows the header. With an offset of 0x10 nothing is cut off, so the tail lands at
    // 0x40 and the field points back into the header.
    if (offset > bytes.size()) bytes.resize(offset, '\0');
    return bytes + tail;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before anyone reads it. Opening it empties an existing file, which lets the cases share one
// name.
void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(WindowsExecutable, IsTheMzHeaderPointingAtAPeSignature) {
    // The length is given because a plain literal would end at its first zero byte and lose the
    // last two bytes of the signature.
    const std::string pe(std::string("PE\0\0", 4));
    const struct {
        const char* name;
        std::string bytes;
        bool windows;
    } cases[] = {
        {"PE right after the DOS header", dos_header(0x40, pe), true},
        {"PE further in", dos_header(0x80, pe + "more"), true},
        {"MZ without a PE signature", dos_header(0x40, "ELF\0"), false},
        {"PE offset past the end of the file", dos_header(0x40), false},
        {"PE offset inside the DOS header", dos_header(0x10, pe), false},
        {"PE offset absurdly far", dos_header(0x7FFFFFFF), false},
        {"shell script", "#!/bin/sh\nexit 0\n", false},
        {"two bytes MZ", "MZ", false},
        {"empty file", "", false},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / "program.exe";
        write_file(file, c.bytes);
        EXPECT_EQ(platform::is_windows_executable(file), c.windows);
    }
    EXPECT_FALSE(platform::is_windows_executable(dir.path() / "missing.exe"));
}

TEST(FindExecutable, TakesTheFirstExecutableFileOnTheSearchPath) {
    const TempDir dir;
    const fs::path empty = dir.path() / "empty", plain = dir.path() / "plain",
                   first = dir.path() / "first", second = dir.path() / "second";
    for (const auto& folder : {empty, plain, first, second}) fs::create_directories(folder);
    // An ordinary new file has no execute permission, so the search must pass over it although the
    // name matches.
    write_file(plain / "wine", "not executable");
    process_probe::write_script(first / "wine", "exit 0\n");
    process_probe::write_script(second / "wine", "exit 0\n");
    fs::create_directories(dir.path() / "folder" / "wine");  // a folder is no program

    // The three unsuitable folders come first: one where wine is itself a folder, one without wine
    // and one where it cannot be executed. The search has to go past them and then prefer first
    // over second.
    const std::string path = (dir.path() / "folder").string() + ":" + empty.string() + ":" +
                             plain.string() + ":" + first.string() + ":" + second.string();
    EXPECT_EQ(platform::find_executable("wine", path), first / "wine");
    EXPECT_EQ(platform::find_executable("wine", empty.string() + ":" + second.string()),
              second / "wine");
    EXPECT_EQ(platform::find_executable("wine", empty.string()), std::nullopt);
    EXPECT_EQ(platform::find_executable("wine", ""), std::nullopt) << "empty PATH: only '.'";
    // Joined to the folder, this name would lead to a script that exists and can be executed, so
    // the empty result comes from the slash and not from a missing file.
    EXPECT_EQ(platform::find_executable("../first/wine", empty.string()), std::nullopt)
        << "a name with a slash is no PATH lookup";
}

}  // namespace
