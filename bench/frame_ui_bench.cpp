// CPU time of one frame's UI work (the per-frame update from the start of the
// frame to the draw data) on every page, headless: the real LauncherApp in a
// Dear ImGui context with the fonts built and a 650 × 680 display, without a
// renderer. Reports the mean as the benchmark's time and p50/p99 as counters.
//
// "create-account, 50 hanging" is the create-account page with its spinner
// while 50 requests, submitted through the form one after another, wait on a
// listener that never answers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "account_client/endpoint.hpp"
#include "app/launcher_app.hpp"
#include "bench_clock.hpp"
#include "stalled_listener.hpp"
#include "support/headless_ui.hpp"
#include "ui/widget_record.hpp"

using app::LauncherApp;
using app::Screen;

using account_client::AccountEndpoint;
using account_client::build_time_account_endpoint;
using account_client::set_account_endpoint_for_testing;

namespace {

using testing_support::HeadlessUi;

constexpr int kHangingRequests = 50;

struct Scenario {
    const char* name;
    std::unique_ptr<LauncherApp> app = std::make_unique<LauncherApp>();
};

void show(HeadlessUi& ui, LauncherApp& app, Screen screen, int frames) {
    app.next_screen = std::move(screen);
    ui.frames(app, frames);
}

bool click_button(HeadlessUi& ui, LauncherApp& app, std::string_view label) {
    const ui::WidgetInfo* button = ui.find(ui::Role::Button, label);
    if (!button || !button->enabled) return false;
    ui.click_at(app,
                {(button->min.x + button->max.x) * 0.5f, (button->min.y + button->max.y) * 0.5f});
    return true;
}

// Submits one create-account request through the form, as a player would
// after filling it in; the page is left busy with its spinner.
bool submit_create_account(HeadlessUi& ui, LauncherApp& app, int index) {
    show(ui, app, Screen{Screen::CreateAccount{}}, 1);
    auto& form = std::get<Screen::CreateAccount>(app.screen.page).form;
    form.username = "hanging " + std::to_string(index);
    form.password = form.confirm_password = "bench password";
    ui.frames(app, 2);
    return click_button(ui, app, "Create Account") && form.request.busy();
}

void measure_frames(benchmark::State& state, HeadlessUi& ui, LauncherApp& app) {
    std::vector<double> samples;
    samples.reserve(1 << 16);
    for (auto _ : state) {
        const std::int64_t start = bench::thread_cpu_ns();
        ui.frame(app);
        const double seconds = static_cast<double>(bench::thread_cpu_ns() - start) * 1e-9;
        state.SetIterationTime(seconds);
        if (samples.size() < samples.capacity()) samples.push_back(seconds);
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    state.counters["p50_us"] = at(0.50) * 1e6;
    state.counters["p99_us"] = at(0.99) * 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    HeadlessUi ui;
    bench::StalledListener stalled;
    if (stalled.port() == 0) {
        std::fprintf(stderr, "bench-frames: cannot listen on 127.0.0.1\n");
        return 1;
    }
    AccountEndpoint endpoint = build_time_account_endpoint();
    endpoint.port = stalled.port();
    endpoint.time_limit = std::chrono::minutes(5);  // outlasts the measurement
    set_account_endpoint_for_testing(endpoint);

    std::vector<Scenario> scenarios(5);
    scenarios[0].name = "launcher";
    show(ui, *scenarios[0].app, Screen{Screen::Launcher{}}, 3);
    scenarios[1].name = "account-menu";
    show(ui, *scenarios[1].app, Screen{Screen::AccountMenu{}}, 3);
    scenarios[2].name = "create-account";
    show(ui, *scenarios[2].app, Screen{Screen::CreateAccount{}}, 3);
    scenarios[3].name = "change-password";
    show(ui, *scenarios[3].app, Screen{Screen::ChangePassword{}}, 3);
    scenarios[4].name = "create-account, 50 hanging";
    for (int i = 0; i < kHangingRequests; ++i) {
        if (!submit_create_account(ui, *scenarios[4].app, i)) {
            std::fprintf(stderr, "bench-frames: request %d could not be submitted\n", i);
            return 1;
        }
    }

    ui.move_mouse({-1.f, -1.f});  // the pointer rests outside the window while frames are timed

    for (Scenario& s : scenarios)
        benchmark::RegisterBenchmark(
            s.name,
            [&ui, app = s.app.get()](benchmark::State& state) { measure_frames(state, ui, *app); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    // The 50 detached workers still wait on the stalled listener: leave
    // without running exit handlers underneath them.
    std::_Exit(0);
}
