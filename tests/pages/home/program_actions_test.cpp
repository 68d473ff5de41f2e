// Starting the two programs and opening the web emulator page, for real: a
// copy of a small stand-in launcher beside a test "aworld" folder holding two
// scripts that record how they were started, and a stand-in "xdg-open" on PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pages/home/tile_actions.hpp"
#include "platform/launcher_folder.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

using pages::home::BROWSER_3D_FILE;
using pages::home::open_web_emulator;
using pages::home::SYNC_TOOL_FILE;
using pages::home::WEB_EMULATOR_URL;

using platform::launcher_folder;

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::TempDir;

constexpr auto kLimit = std::chrono::seconds(20);  // "it did not hang"

// The launcher's folder with the helper in it, the "aworld" folder (when
// present) with both programs, a folder for their records, and an unrelated
// working directory to start the helper from.
struct Installation {
    TempDir root;
    fs::path bin = root.path() / "bin";
    fs::path programs = bin / "aworld";
    fs::path records = root.path() / "records";
    fs::path elsewhere = root.path() / "elsewhere";

    explicit Installation(bool with_programs) {
        fs::create_directories(bin);
        fs::create_directories(records);
        fs::create_directories(elsewhere);
        fs::copy_file(LAUNCH_HELPER_PATH, bin / "launch_helper");
        if (!with_programs) return;
        fs::create_directories(programs);
        for (const auto file : {SYNC_TOOL_FILE, BROWSER_3D_FILE}) {
            const fs::path record = records / (std::string(file) + ".log");
            // One line per start: working directory | argument count | own path | a variable.
            process_probe::write_script(programs / file,
                                        "printf '%s|%s|%s|%s\\n' \"$(pwd -P)\" \"$#\" \"$0\" "
                                        "\"${ZELQUIN_TEST_MARK-unset}\" >> '" +
                                            record.string() + "'\n");
        }
    }
    fs::path record_of(std::string_view file) const {
        return records / (std::string(file) + ".log");
    }
};

// The helper, started in `cwd` with the test's environment plus a marker.
class Helper {
  public:
    Helper(const Installation& at, const std::vector<std::string>& programs) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addchdir_np(&actions, at.elsewhere.c_str());

        const std::string path = (at.bin / "launch_helper").string();
        std::vector<std::string> args{path};
        args.insert(args.end(), programs.begin(), programs.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string mark = "ZELQUIN_TEST_MARK=inherited";
        std::vector<char*> envp{mark.data()};
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        envp.push_back(nullptr);

        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Helper() { finish(); }

    pid_t pid() const { return pid_; }

    // The helper's report that all its launches have returned.
    std::string wait_until_launched() {
        std::string text;
        char c;
        while (text.find('\n') == std::string::npos && read(stdout_, &c, 1) == 1) text += c;
        return text;
    }

    // Closes the helper's input and returns its exit status.
    int finish() {
        if (stdin_ >= 0) close(stdin_);
        if (stdout_ >= 0) close(stdout_);
        stdin_ = stdout_ = -1;
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
};

struct LaunchCase {
    const char* name;
    bool with_programs;
    std::vector<std::string> activations;
    std::map<std::string, std::size_t> starts;  // expected starts per program
};

TEST(LaunchProgram, StartsTheProgramsBesideTheLauncherInTheirFolderWithoutLeavingZombies) {
    const std::string sync(SYNC_TOOL_FILE), browser(BROWSER_3D_FILE);
    const LaunchCase cases[] = {
        {"sync tool", true, {sync}, {{sync, 1}, {browser, 0}}},
        {"3D browser", true, {browser}, {{sync, 0}, {browser, 1}}},
        {"each activation starts one more",
         true,
         {browser, sync, browser},
         {{sync, 1}, {browser, 2}}},
        {"no aworld folder: nothing happens", false, {sync, browser}, {{sync, 0}, {browser, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Installation installation(c.with_programs);
        Helper helper(installation, c.activations);
        ASSERT_GT(helper.pid(), 0);
        EXPECT_EQ(helper.wait_until_launched(), "launched\n") << "the launcher went on working";

        for (const auto& [program, count] : c.starts) {
            const auto lines =
                process_probe::wait_for_lines(installation.record_of(program), count, kLimit);
            ASSERT_EQ(lines.size(), count) << program;
            const std::string expected = installation.programs.string() + "|0|" +
                                         (installation.programs / program).string() + "|inherited";
            for (const auto& line : lines) EXPECT_EQ(line, expected) << program;
        }
        // The started programs have ended by now; none of them may linger as
        // the launcher's zombie, and with nothing to start no child exists.
        const auto children = process_probe::settle_children(helper.pid(), kLimit);
        EXPECT_TRUE(children.settled);
        EXPECT_TRUE(children.zombies.empty()) << children.zombies.size() << " zombie(s)";
        EXPECT_EQ(helper.finish(), 0);
    }
}

// A minimal Windows executable: the DOS header pointing at a PE signature.
void write_windows_executable(const fs::path& file) {
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    bytes += std::string("PE\0\0", 4);
    std::ofstream(file, std::ios::binary) << bytes;
    fs::permissions(file, fs::perms::owner_all);
}

TEST(LaunchProgram, HandsAWindowsExecutableToWineWhenWineIsOnThePath) {
    const std::string sync(SYNC_TOOL_FILE);
    for (const bool wine_on_path : {true, false}) {
        SCOPED_TRACE(wine_on_path ? "wine on PATH" : "no wine on PATH");
        const Installation installation(true);
        write_windows_executable(installation.programs / sync);
        // A stand-in wine that records where it runs, its argument count and arguments.
        const fs::path wine_folder = installation.root.path() / "wine-bin";
        const fs::path record = installation.records / "wine.log";
        fs::create_directories(wine_folder);
        process_probe::write_script(
            wine_folder / "wine",
            "printf '%s|%s|%s\\n' \"$(pwd -P)\" \"$#\" \"$*\" >> '" + record.string() + "'\n");
        // Without wine, PATH holds only a folder without it (the machine may have a real one).
        const fs::path search = wine_on_path ? wine_folder : installation.records;
        const char* old = std::getenv("PATH");
        const std::string saved = old ? old : "";
        setenv("PATH", search.c_str(), 1);
        Helper helper(installation, {sync, sync});
        setenv("PATH", saved.c_str(), 1);
        ASSERT_GT(helper.pid(), 0);
        EXPECT_EQ(helper.wait_until_launched(), "launched\n");

        const auto children = process_probe::settle_children(helper.pid(), kLimit);
        EXPECT_TRUE(children.settled);
        EXPECT_TRUE(children.zombies.empty()) << children.zombies.size() << " zombie(s)";
        if (wine_on_path) {
            const auto lines = process_probe::wait_for_lines(record, 2, kLimit);
            ASSERT_EQ(lines.size(), 2u);
            const std::string expected =
                installation.programs.string() + "|1|" + (installation.programs / sync).string();
            for (const auto& line : lines) EXPECT_EQ(line, expected);
        } else {
            EXPECT_FALSE(fs::exists(record)) << "nothing is started without wine";
        }
        EXPECT_FALSE(fs::exists(installation.record_of(sync))) << "never run as a script";
        EXPECT_EQ(helper.finish(), 0);
    }
}

TEST(LauncherFolder, IsTheExecutablesFolderWhateverTheWorkingDirectory) {
    const TempDir elsewhere;
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere.path());
    const auto folder = launcher_folder();
    fs::current_path(before);
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_EQ(fs::canonical(*folder), fs::canonical("/proc/self/exe").parent_path());
}

// Puts a directory first on PATH for the life of the object.
class PathPrefix {
  public:
    explicit PathPrefix(const fs::path& dir) {
        const char* old = std::getenv("PATH");
        saved_ = old ? old : "";
        setenv("PATH", (dir.string() + ":" + saved_).c_str(), 1);
    }
    ~PathPrefix() { setenv("PATH", saved_.c_str(), 1); }

  private:
    std::string saved_;
};

TEST(OpenWebEmulator, HandsExactlyTheAddressToTheOpenerAndDiscardsItsOutput) {
    const TempDir dir;
    const fs::path record = dir.path() / "opened";
    // Talks on both streams, then records its arguments (one per line).
    process_probe::write_script(dir.path() / "xdg-open",
                                "echo opener-noise-out\necho opener-noise-err >&2\n"
                                "printf '%s\\n' \"$#\" \"$@\" > '" +
                                    record.string() + ".tmp'\nmv '" + record.string() + ".tmp' '" +
                                    record.string() + "'\n");
    const PathPrefix path(dir.path());

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    open_web_emulator();
    const auto lines = process_probe::wait_for_lines(record, 2, kLimit);
    std::printf("after-out\n");
    std::fflush(stdout);
    std::fprintf(stderr, "after-err\n");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    ASSERT_EQ(lines.size(), 2u) << "the opener was not run";
    EXPECT_EQ(lines[0], "1") << "one argument";
    EXPECT_EQ(lines[1], WEB_EMULATOR_URL);
    EXPECT_EQ(out.find("opener-noise"), std::string::npos) << out;
    EXPECT_EQ(err.find("opener-noise"), std::string::npos) << err;
    // The launcher's own streams work again afterwards.
    EXPECT_NE(out.find("after-out"), std::string::npos);
    EXPECT_NE(err.find("after-err"), std::string::npos);

    const auto children = process_probe::settle_children(getpid(), kLimit);
    EXPECT_TRUE(children.settled);
    EXPECT_TRUE(children.zombies.empty()) << children.zombies.size() << " zombie(s)";
}

}  // namespace
