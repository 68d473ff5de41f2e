// CPU time of the accessibility work a drawn frame adds while a screen
// reader listens: the tree built from the frame's widget record and compared
// with the last one handed over. Each page is drawn once headless (the real
// LauncherApp, fonts built, 650 × 680); the benchmark then builds and offers
// that frame's tree again and again. "unchanged" is the common case (nothing
// on screen changed: the comparison finds the same tree and nothing is
// handed over); "changed" alternates the username field's text, so every
// iteration hands a new tree over.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>

#include "access/builder/tree_builder.hpp"
#include "access/builder/tree_publisher.hpp"
#include "access/tree_reading.hpp"
#include "app/launcher_app.hpp"
#include "support/headless_ui.hpp"
#include "ui/frame_context.hpp"

namespace {

using accessibility::AccessTree;
using testing_support::HeadlessUi;

class NullAdapter final : public accessibility::AccessAdapter {
  public:
    bool active() const override { return true; }
    void publish(std::shared_ptr<const AccessTree> tree) override { last = std::move(tree); }
    std::shared_ptr<const AccessTree> last;
};

template <class Page>
void tree_of_page(benchmark::State& state) {
    HeadlessUi ui;
    app::LauncherApp app;
    app.next_screen.emplace().page.template emplace<Page>();
    ui.frames(app, 3);
    NullAdapter adapter;
    accessibility::TreePublisher publisher(adapter);
    publisher.offer(tree_reading::tree_of_last_frame(), 0);
    std::size_t handed_over = 0;
    for (auto _ : state) handed_over += publisher.offer(tree_reading::tree_of_last_frame(), 0);
    state.counters["nodes"] = static_cast<double>(publisher.last()->nodes.size());
    state.counters["handed_over"] = static_cast<double>(handed_over);
}

// The create-account page whose username changes between frames: a new
// tree is handed over each time.
void tree_changed(benchmark::State& state) {
    HeadlessUi ui;
    app::LauncherApp app;
    app.next_screen.emplace().page.emplace<app::Screen::CreateAccount>();
    ui.frames(app, 3);
    NullAdapter adapter;
    accessibility::TreePublisher publisher(adapter);
    ui::WidgetInfo* field = nullptr;
    for (auto& w : ui::frame_context().widgets.current)
        if (w.role == ui::Role::TextField && !field) field = &w;
    std::size_t handed_over = 0, i = 0;
    for (auto _ : state) {
        field->text = (++i % 2) ? "Reader" : "Readers";
        handed_over += publisher.offer(tree_reading::tree_of_last_frame(), 0);
    }
    state.counters["handed_over"] = static_cast<double>(handed_over);
}

BENCHMARK_TEMPLATE(tree_of_page, app::Screen::Launcher)->Name("access_tree/launcher/unchanged");
BENCHMARK_TEMPLATE(tree_of_page, app::Screen::AccountMenu)->Name("access_tree/menu/unchanged");
BENCHMARK_TEMPLATE(tree_of_page, app::Screen::CreateAccount)
    ->Name("access_tree/create-account/unchanged");
BENCHMARK_TEMPLATE(tree_of_page, app::Screen::ChangePassword)
    ->Name("access_tree/change-password/unchanged");
BENCHMARK(tree_changed)->Name("access_tree/create-account/changed");

}  // namespace

BENCHMARK_MAIN();
