// The labels' cost, headless, as one program that builds against any version
// of the labels (bench/label_pair runs it built from two commits, turn about):
// the start of a toolkit context with the program's fonts and its first frame
// of a page of labels, the CPU time of each later frame (median and 99th
// percentile), and the peak resident memory. Modes:
//   latin         a page of Latin labels (status lines, wrapped sentences)
//   long-message  the same page with a 10,000-character message of mixed
//                 scripts under it (laid out once, then drawn every frame)
// Prints one line: mode start_us first_frame_us frame_p50_us frame_p99_us peak_rss_kib
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_clock.hpp"
#include "support/headless_ui.hpp"
#include "support/mixed_script_message.hpp"
#include "ui/text/shaping_libraries.hpp"
#include "ui/widgets.hpp"

namespace {

const char* const kLatin[] = {
    "Connecting to server...",
    "Account created successfully. You can now log in with your new user name and password.",
    "Username must be 4-15 characters",
    "The password must be at least 4 characters long, and it must match the confirmation.",
    "Welcome to the Zelquin Ruzevu community! Start the sync tool for your handheld, or enter "
    "the world with the 3D browser.",
    "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x93 r\xC3\xA9sum\xC3\xA9, \xC5\x93uvre \xE2\x80\xA6",
};

long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "latin";
    const int frames = argc > 2 ? std::max(10, std::atoi(argv[2])) : 2000;
    if (mode != "latin" && mode != "long-message") {
        std::fprintf(stderr, "usage: bench-labels [latin|long-message] [FRAMES]\n");
        return 2;
    }
    const std::string message = mode == "long-message" ? testing_support::mixed_script_message() : std::string();
    const auto page = [&] {
        for (int i = 0; i < 4; ++i)
            for (const char* text : kLatin) ui::label(text);
        if (!message.empty()) ui::label(message);
    };

    const std::int64_t start = bench::thread_cpu_ns();
    testing_support::HeadlessUi headless;
    const std::int64_t context_made = bench::thread_cpu_ns();
    headless.frame(page);
    headless.fonts().add_noted_glyphs();  // as the window does between frames
    headless.frame(page);
    // Text that needs shaping waits for the shaping libraries, opened on a
    // worker meanwhile: the first frames last until it has been drawn.
    if (ui::shaping_state() == ui::ShapingState::Loading) {
        while (ui::shaping_state() == ui::ShapingState::Loading) headless.frame(page);
        headless.frame(page);
    }
    const std::int64_t first_frames = bench::thread_cpu_ns();

    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const std::int64_t t = bench::thread_cpu_ns();
        headless.frame(page);
        samples.push_back(static_cast<double>(bench::thread_cpu_ns() - t) * 1e-3);
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    std::printf("%s %.0f %.0f %.2f %.2f %ld\n", mode.c_str(),
                static_cast<double>(context_made - start) * 1e-3,
                static_cast<double>(first_frames - context_made) * 1e-3, at(0.5), at(0.99),
                peak_rss_kib());
    return 0;
}
