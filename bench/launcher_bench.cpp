// zelquin-launcher-bench: the launcher's own window and frame loop, with
// observation points that only benchmark runs use. The shipped program reads
// no configuration; this one reads the environment:
//
//   ZELQUIN_BENCH_REPORT=FILE         at exit, write every frame and the marks below to FILE
//   ZELQUIN_BENCH_EXIT_AFTER_PICTURES=1
//                                     close after the first frame that shows all four tile pictures
//   ZELQUIN_BENCH_PAGE=launcher|account-menu|create-account|change-password
//                                     request that page before the first frame
//   ZELQUIN_BENCH_FILL_FORM=1         fill the form on that page so that its submit button is
//                                     enabled, and print where the button is
//   ZELQUIN_BENCH_ACCOUNT_PORT=P      account requests go to localhost:P
//
// Stdout, one line each, as they happen:
//   page <name> <CLOCK_MONOTONIC ns>  the requested page is drawn and its layout is stable
//   submit <x> <y>                    centre of the enabled submit button (window points)
// Report file:
//   pictures_ns=<monotonic> pictures_cpu_ns=<process CPU>   (when the four pictures were shown)
//   frame <monotonic ns> <UI CPU ns> <page>                 (one line per frame drawn)
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "account_client/endpoint.hpp"
#include "app/launcher_app.hpp"
#include "bench_clock.hpp"
#include "entry/launcher_window.hpp"
#include "entry/logging.hpp"
#include "i18n/translate.hpp"
#include "platform/launcher_folder.hpp"
#include "ui/repaint.hpp"
#include "ui/widget_record.hpp"

using entry::init_logging;
using entry::LauncherWindowHooks;
using entry::run_launcher_window;

using app::LauncherApp;
using app::Screen;

using account_client::AccountEndpoint;
using account_client::build_time_account_endpoint;
using account_client::set_account_endpoint_for_testing;

namespace {

constexpr const char* kPageNames[] = {"launcher", "account-menu", "create-account",
                                      "change-password"};

const char* page_name(const LauncherApp& app) {
    return kPageNames[app.screen.page.index()];
}

std::optional<Screen> screen_named(std::string_view name) {
    if (name == "launcher") return Screen{Screen::Launcher{}};
    if (name == "account-menu") return Screen{Screen::AccountMenu{}};
    if (name == "create-account") return Screen{Screen::CreateAccount{}};
    if (name == "change-password") return Screen{Screen::ChangePassword{}};
    return std::nullopt;
}

bool env_flag(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

struct Frame {
    std::int64_t at_ns, ui_cpu_ns;
    const char* page;
};

class BenchObserver {
  public:
    BenchObserver()
        : exit_after_pictures_(env_flag("ZELQUIN_BENCH_EXIT_AFTER_PICTURES")),
          fill_form_(env_flag("ZELQUIN_BENCH_FILL_FORM")) {
        if (const char* page = std::getenv("ZELQUIN_BENCH_PAGE")) page_ = page;
        frames_.reserve(4096);
    }

    bool valid_page() const { return screen_named(page_).has_value(); }

    void before_frame(LauncherApp& app) {
        if (frames_.empty()) app.next_screen = screen_named(page_);
        if (fill_form_ && !filled_) {
            if (auto* page = std::get_if<Screen::CreateAccount>(&app.screen.page)) {
                page->form.username = "bench user";
                page->form.password = page->form.confirm_password = "bench password";
                filled_ = true;
            } else if (auto* page = std::get_if<Screen::ChangePassword>(&app.screen.page)) {
                page->form.username = "bench user";
                page->form.old_password = "old password";
                page->form.new_password = page->form.confirm_password = "new password";
                filled_ = true;
            }
        }
        // Until the page has been announced, keep frames coming so that its
        // layout can settle even without input.
        if (!announced_) ui::request_repaint();
    }

    bool after_frame(const LauncherApp& app, double ui_cpu_seconds) {
        const std::int64_t now = bench::monotonic_ns();
        frames_.push_back({now, static_cast<std::int64_t>(ui_cpu_seconds * 1e9), page_name(app)});
        if (!pictures_ns_ && app.tile_textures.norvel_texture && app.tile_textures.aworld_texture &&
            app.tile_textures.emblem_texture && app.tile_textures.qorra2_texture) {
            pictures_ns_ = now;
            pictures_cpu_ns_ = bench::process_cpu_ns();
            if (exit_after_pictures_) return true;
        }
        if (!announced_ && page_ == page_name(app)) announce_when_stable();
        return false;
    }

    void write_report(const char* path) const {
        FILE* out = std::fopen(path, "w");
        if (!out) return;
        if (pictures_ns_)
            std::fprintf(out, "pictures_ns=%" PRId64 " pictures_cpu_ns=%" PRId64 "\n",
                         *pictures_ns_, pictures_cpu_ns_);
        for (const Frame& f : frames_)
            std::fprintf(out, "frame %" PRId64 " %" PRId64 " %s\n", f.at_ns, f.ui_cpu_ns, f.page);
        std::fclose(out);
    }

  private:
    // The submit button of a filled form, if it is drawn and enabled.
    static const ui::WidgetInfo* submit_button() {
        for (const ui::WidgetInfo& w : ui::current_frame_widgets())
            if (w.role == ui::Role::Button && w.enabled &&
                (w.label == "Create Account" || w.label == "Change Password"))
                return &w;
        return nullptr;
    }

    // Announces the page once two frames in a row drew the same layout.
    void announce_when_stable() {
        ImVec2 target{0.f, 0.f};
        if (fill_form_) {
            const ui::WidgetInfo* button = submit_button();
            if (!filled_ || !button) return;
            target = {(button->min.x + button->max.x) * 0.5f,
                      (button->min.y + button->max.y) * 0.5f};
        }
        const std::size_t widgets = ui::current_frame_widgets().size();
        const bool stable = ++frames_on_page_ >= 2 && widgets == last_widget_count_ &&
                            target.x == last_target_.x && target.y == last_target_.y;
        last_widget_count_ = widgets;
        last_target_ = target;
        if (!stable) return;
        announced_ = true;
        std::printf("page %s %" PRId64 "\n", page_.c_str(), bench::monotonic_ns());
        if (fill_form_)
            std::printf("submit %d %d\n", static_cast<int>(target.x), static_cast<int>(target.y));
        std::fflush(stdout);
    }

    bool exit_after_pictures_, fill_form_;
    std::string page_ = "launcher";
    bool filled_ = false, announced_ = false;
    int frames_on_page_ = 0;
    std::size_t last_widget_count_ = 0;
    ImVec2 last_target_{-1.f, -1.f};
    std::vector<Frame> frames_;
    std::optional<std::int64_t> pictures_ns_;
    std::int64_t pictures_cpu_ns_ = 0;
};

}  // namespace

int main(int, char**) {
    init_logging();
    // As the launcher starts: the language chosen, the catalogs beside it
    // (the build links the build's catalogs there).
    if (const auto folder = platform::launcher_folder())
        i18n::start_translations(*folder / "locale");
    BenchObserver observer;
    if (!observer.valid_page()) {
        std::fprintf(stderr, "Error: unknown ZELQUIN_BENCH_PAGE\n");
        return 2;
    }
    if (const char* port = std::getenv("ZELQUIN_BENCH_ACCOUNT_PORT")) {
        AccountEndpoint endpoint = build_time_account_endpoint();
        endpoint.port = static_cast<std::uint16_t>(std::strtoul(port, nullptr, 10));
        // Long enough that a request to a stalled server outlasts the measurement.
        endpoint.time_limit = std::chrono::minutes(2);
        set_account_endpoint_for_testing(endpoint);
    }

    LauncherWindowHooks hooks;
    hooks.before_frame = [&](LauncherApp& app) { observer.before_frame(app); };
    hooks.after_frame = [&](const LauncherApp& app, double ui_cpu_seconds) {
        return observer.after_frame(app, ui_cpu_seconds);
    };
    const auto error = run_launcher_window(&hooks);
    if (const char* report = std::getenv("ZELQUIN_BENCH_REPORT")) observer.write_report(report);
    if (error) {
        std::fprintf(stderr, "Error: %s\n", error->c_str());
        return 1;
    }
    return 0;
}
