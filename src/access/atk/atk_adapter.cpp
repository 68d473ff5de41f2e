// The AT-SPI side of the window: ATK objects served through atk-bridge, on a
// GLib thread of its own with a main context of its own. The window thread
// hands each changed tree over with an idle source on that context (which
// wakes the thread) and never waits for it; readers' questions are answered
// on that thread from the last tree, so they never wake the window thread.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "access/atk/atk_mirror.hpp"
#include "access/atk/atk_objects.hpp"
#include "access/platform_adapter.hpp"

namespace accessibility {
namespace {

// ATK asks for the program's root and the toolkit's name through class
// functions without any user data: the one adapter's root lives here, set
// and read on its thread only.
AtkObject* g_root = nullptr;

AtkObject* root_of_program() {
    return g_root;
}
const gchar* toolkit_name() {
    return "Zelquin";
}
const gchar* toolkit_version() {
    return "1.0";
}

// GLib's messages (atk-bridge reports a missing bus as a warning) go through
// the program's log, filtered by SPDLOG_LEVEL like SDL's.
void log_glib(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    const char* where = domain ? domain : "glib";
    if (level & G_LOG_LEVEL_ERROR)
        spdlog::error("{}: {}", where, message);
    else if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
        spdlog::warn("{}: {}", where, message);
    else
        spdlog::debug("{}: {}", where, message);
}

class AtkAdapter final : public AccessAdapter {
  public:
    explicit AtkAdapter(AdapterStart start)
        : start_(std::move(start)),
          context_(g_main_context_new()),
          loop_(g_main_loop_new(context_, FALSE)) {
        model_.post_action = start_.post_action;
        thread_ = std::thread([this] { run(); });
    }

    ~AtkAdapter() override {
        // The loop ends from inside: a quit before it runs would be lost.
        GSource* stop = g_idle_source_new();
        g_source_set_callback(
            stop,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(stop, context_);
        g_source_unref(stop);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    bool active() const override { return active_.load(std::memory_order_acquire); }

    void publish(std::shared_ptr<const AccessTree> tree) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool scheduled = pending_ != nullptr;
        pending_ = std::move(tree);
        if (scheduled) return;  // the source already on its way takes the newer tree
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer self) -> gboolean {
                static_cast<AtkAdapter*>(self)->take_tree();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(source, context_);
        g_source_unref(source);
    }

  private:
    void take_tree() {
        std::shared_ptr<const AccessTree> tree;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tree = std::move(pending_);
        }
        if (tree && bridge_up_) atk::apply_tree(model_, std::move(tree));
    }

    void run() {
        g_main_context_push_thread_default(context_);
        // The root and the toolkit's name, before the bridge asks for them.
        auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
        util->get_root = root_of_program;
        util->get_toolkit_name = toolkit_name;
        util->get_toolkit_version = toolkit_version;
        model_.application = atk::make_application_object(model_, start_.window_title.c_str());
        g_root = model_.application;

        if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
            // No accessibility bus: the launcher runs on without readers.
            spdlog::info("screen readers: no accessibility bus; the window is not served");
        } else {
            atk_bridge_set_event_context(context_);
            spdlog::debug("screen readers: served on the accessibility bus");
            bridge_up_ = true;
            active_.store(true, std::memory_order_release);
            if (start_.request_frame) start_.request_frame();  // a first tree, at once
            g_main_loop_run(loop_);
            active_.store(false, std::memory_order_release);
            atk_bridge_adaptor_cleanup();
            atk::release_objects(model_);
        }
        if (!bridge_up_) g_main_loop_run(loop_);  // until stopped, so that sources are freed
        g_root = nullptr;
        atk::detach_object(model_.application);
        g_object_unref(model_.application);
        g_type_class_unref(util);
        g_main_context_pop_thread_default(context_);
    }

    AdapterStart start_;
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    std::atomic<bool> active_{false};
    std::mutex mutex_;
    std::shared_ptr<const AccessTree> pending_;  // under mutex_
    // The adapter's thread only:
    bool bridge_up_ = false;
    atk::AtkModel model_;
};

}  // namespace

std::unique_ptr<AccessAdapter> start_platform_adapter(const AdapterStart& start) {
    // The documented way to keep a program off the accessibility bus.
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0)
        return nullptr;
    static std::once_flag log_once;
    std::call_once(log_once, [] { g_log_set_default_handler(log_glib, nullptr); });
    return std::make_unique<AtkAdapter>(start);
}

}  // namespace accessibility
