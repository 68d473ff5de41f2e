// Starting a community program on Windows, for real (under Wine): the
// program runs in its own folder with no arguments and the launcher's
// environment, gets the launcher's standard handles and no other handle, and
// the launcher keeps no handle to it. The folders' names have spaces and
// letters outside every ANSI code page, as a player's community folder may.
// The stand-in program is start_recorder.exe, built beside this test.
//
// Run with "--launch FILE", a copy of this program stands in for the
// launcher: it starts FILE from the "aworld" folder beside itself.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// clang-format off: winternl.h needs windows.h first.
#include <winternl.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pages/home/tile_actions.hpp"
#include "platform/detached_process.hpp"
#include "platform/launcher_folder.hpp"
#include "platform/wide_text_windows.hpp"

using pages::home::launch_program;
using pages::home::SYNC_TOOL_FILE;

using platform::launcher_folder;
using platform::start_detached_process;
using platform::utf8_from_wide;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLimit = 20s;  // "it did not hang"
// "Zelquin Ruzevu ÄÖ ß 日本"
const std::wstring kCommunityName = L"Zelquin Ruzevu \u00C4\u00D6 \u00DF \u65E5\u672C";

fs::path own_path() {
    std::wstring path(32'768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// The last line of `file` once it has one, or "" after kLimit.
std::string wait_for_record(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file, std::ios::binary);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty()) last = line;
        if (!last.empty()) return last;
        std::this_thread::sleep_for(50ms);
    }
    return "";
}

// A community folder under the user's temporary folder, with "aworld" and the
// stand-in program in it as aworld\zelquin_sync_doreva.exe; removed at the end.
struct Community {
    fs::path root;
    fs::path programs;
    fs::path program;
    fs::path record;

    Community() {
        std::wstring temp(MAX_PATH + 1, L'\0');
        temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
        static int made = 0;
        root = fs::path(temp) / (kCommunityName + L" " + std::to_wstring(GetCurrentProcessId()) +
                                 L"-" + std::to_wstring(++made));
        programs = root / L"aworld";
        program = programs / SYNC_TOOL_FILE;
        record = fs::path(program.wstring() + L".log");
        fs::remove_all(root);
        fs::create_directories(programs);
        fs::copy_file(own_path().parent_path() / L"start_recorder.exe", program);
    }
    ~Community() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // What the stand-in records when started as the launcher must start it.
    std::string expected_record(std::string_view mark) const {
        return utf8_from_wide(programs.wstring()) + "|0|" + std::string(mark);
    }
};

// An anonymous pipe whose ends are closed when dropped.
struct Pipe {
    HANDLE read = nullptr, write = nullptr;
    explicit Pipe(bool inheritable_write_end = false) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
        if (!CreatePipe(&read, &write, &attributes, 0)) read = write = nullptr;
        if (inheritable_write_end) SetHandleInformation(write, HANDLE_FLAG_INHERIT, 1);
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read) CloseHandle(read);
        read = nullptr;
    }
    void close_write() {
        if (write) CloseHandle(write);
        write = nullptr;
    }
};

// Puts a standard handle in place for the life of the object.
class StandardHandle {
  public:
    StandardHandle(DWORD which, HANDLE handle) : which_(which), saved_(GetStdHandle(which)) {
        SetStdHandle(which, handle);
    }
    ~StandardHandle() { SetStdHandle(which_, saved_); }

  private:
    DWORD which_;
    HANDLE saved_;
};

// The handles this process holds, from the system's handle table
// (GetProcessHandleCount is not kept up to date under Wine).
std::size_t handle_count() {
    constexpr auto kExtendedHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(64);
    struct Entry {
        PVOID object;
        ULONG_PTR process_id;
        ULONG_PTR handle;
        ULONG access;
        USHORT back_trace;
        USHORT type;
        ULONG attributes;
        ULONG reserved;
    };
    struct Table {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    std::vector<unsigned char> buffer(1 << 20);
    NTSTATUS status;
    ULONG needed = 0;
    while ((status = NtQuerySystemInformation(kExtendedHandleInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), &needed)) ==
           static_cast<NTSTATUS>(0xC0000004L))  // STATUS_INFO_LENGTH_MISMATCH
        buffer.resize(buffer.size() * 2);
    if (status != 0) ADD_FAILURE() << "cannot read the handle table: " << std::hex << status;
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    std::size_t count = 0;
    for (ULONG_PTR i = 0; status == 0 && i < table->count; ++i)
        if (table->entries[i].process_id == GetCurrentProcessId()) ++count;
    return count;
}

// Reads one line from `pipe` within kLimit; what came before it ended, or
// before the time was up, otherwise.
std::string read_line(HANDLE pipe) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;  // ended
        if (available == 0) {
            std::this_thread::sleep_for(20ms);
            continue;
        }
        char c;
        DWORD got = 0;
        if (!ReadFile(pipe, &c, 1, &got, nullptr) || got != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

// True once every write end of `pipe` is closed, false if one stays open for kLimit.
bool writers_gone(HANDLE pipe) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
            return GetLastError() == ERROR_BROKEN_PIPE;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(StartDetachedProcess, RunsTheProgramInItsFolderWithTheStandardHandlesAndNoOtherHandle) {
    const Community community;
    SetEnvironmentVariableW(L"ZELQUIN_TEST_MARK", L"inherited \u00DF");
    SetEnvironmentVariableW(L"ZELQUIN_TEST_HOLD", L"1");
    // The program's standard input and output are pipes of this test; an
    // inheritable handle that the program must not get stands for the
    // launcher's own files and sockets.
    Pipe input, output, stray(/*inheritable_write_end=*/true);
    ASSERT_TRUE(input.read && output.read && stray.read);
    const std::size_t handles_before = handle_count();
    {
        const StandardHandle in(STD_INPUT_HANDLE, input.read);
        const StandardHandle out(STD_OUTPUT_HANDLE, output.write);
        start_detached_process(community.program, community.programs);
    }
    const std::size_t handles_after = handle_count();
    SetEnvironmentVariableW(L"ZELQUIN_TEST_MARK", nullptr);
    SetEnvironmentVariableW(L"ZELQUIN_TEST_HOLD", nullptr);
    input.close_read();
    output.close_write();
    stray.close_write();

    EXPECT_EQ(handles_after, handles_before) << "handles of the start are left open";
    EXPECT_EQ(read_line(output.read), "started") << "the program did not get the standard output";
    EXPECT_EQ(wait_for_record(community.record),
              community.expected_record(utf8_from_wide(L"inherited \u00DF")));
    // The program runs on (it waits for its input to end) while nothing holds
    // the stray pipe's write end any more.
    EXPECT_TRUE(writers_gone(stray.read))
        << "the program inherited a handle besides the standard ones";
    input.close_write();  // the program ends, and with it its standard output
    EXPECT_TRUE(writers_gone(output.read)) << "a copy of the program's output stays open";
}

TEST(StartDetachedProcess, AMissingProgramStartsNothingAndLeavesNoHandle) {
    const Community community;
    const std::size_t handles_before = handle_count();
    start_detached_process(community.programs / L"missing.exe", community.programs);
    start_detached_process(community.program, community.root / L"no such folder");
    EXPECT_EQ(handle_count(), handles_before);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(community.record)) << "started without its working folder";
}

// Runs `command_line` in `folder` and waits for it; its exit status, or -1.
int run(std::wstring command_line, const fs::path& folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process))
        return -1;
    DWORD status = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

TEST(LaunchProgram, StartsTheProgramBesideALauncherInAFolderWithNonAsciiLetters) {
    const Community community;
    // A copy of this program as the launcher in the community folder, started
    // from another working directory.
    const fs::path launcher = community.root / L"zelquin-launcher.exe";
    fs::copy_file(own_path(), launcher);
    const fs::path elsewhere = community.root / L"elsewhere";
    fs::create_directories(elsewhere);
    SetEnvironmentVariableW(L"ZELQUIN_TEST_MARK", L"from the launcher");
    const int status = run(L"\"" + launcher.wstring() + L"\" --launch " +
                               std::wstring(SYNC_TOOL_FILE.begin(), SYNC_TOOL_FILE.end()),
                           elsewhere);
    SetEnvironmentVariableW(L"ZELQUIN_TEST_MARK", nullptr);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(wait_for_record(community.record), community.expected_record("from the launcher"));
}

TEST(LauncherFolder, IsTheExecutablesFolderWhateverTheWorkingDirectory) {
    const Community community;
    const fs::path before = fs::current_path();
    fs::current_path(community.programs);
    const auto folder = launcher_folder();
    fs::current_path(before);
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_EQ(*folder, own_path().parent_path());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--launch") {
        launch_program(argv[2]);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
