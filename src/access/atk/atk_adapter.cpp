// The AT-SPI side of the window: ATK objects served through atk-bridge, on a
// GLib thread of its own with a main context of its own. The window thread
// hands each changed tree over with an idle source on that context (which
// wakes the thread) and never waits for it; readers' questions are answered
// on that thread from the last tree, so they never wake the window thread.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "access/atk/atk_mirror.hpp"
#include "access/atk/atk_objects.hpp"
#include "access/platform_adapter.hpp"

namespace accessibility {
namespace {

using atk::AtkModel;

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

// The readers' key listeners (atk-bridge adds one while it runs), as GTK
// keeps them: called with each key before the window acts on it. The adapter's
// thread only; the window thread reads the count alone.
struct KeyListener {
    guint id;
    AtkKeySnoopFunc function;
    gpointer data;
};
std::vector<KeyListener> g_key_listeners;
guint g_next_listener = 1;
std::atomic<bool> g_wants_keys{false};
std::function<void()> g_request_frame;  // the adapter's thread only

guint add_key_event_listener(AtkKeySnoopFunc function, gpointer data) {
    if (!function) return 0;
    const guint id = g_next_listener++;
    g_key_listeners.push_back({id, function, data});
    g_wants_keys.store(true, std::memory_order_release);
    // The window starts offering keys at its next frame.
    if (g_request_frame) g_request_frame();
    return id;
}

void remove_key_event_listener(guint id) {
    std::erase_if(g_key_listeners, [id](const KeyListener& l) { return l.id == id; });
    g_wants_keys.store(!g_key_listeners.empty(), std::memory_order_release);
}

// One key on its way to the readers, and their answer.
struct KeyCall {
    AccessKey key;
    std::mutex mutex;
    std::condition_variable answered_cv;
    bool answered = false;  // under mutex
    bool consumed = false;  // under mutex
};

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

// What the adapter's thread shares with the window thread. Held by both, so
// that a thread held up in the bridge's start (a bus that does not answer)
// can be left behind at exit without its state going away under it.
struct AdapterState {
    explicit AdapterState(AdapterStart s)
        : start(std::move(s)),
          context(g_main_context_new()),
          loop(g_main_loop_new(context, FALSE)) {}
    ~AdapterState() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    const AdapterStart start;
    GMainContext* const context;
    GMainLoop* const loop;
    std::atomic<bool> active{false};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::shared_ptr<const AccessTree> pending;  // under mutex
    // Keys handed to the readers whose answers have not come (under mutex):
    // while there are any, the next key goes to the readers too, in order,
    // but the window does not wait for it.
    int keys_in_flight = 0;
    // The adapter's thread only:
    bool bridge_up = false;
    atk::AtkModel model;
};

void take_tree(AdapterState& state) {
    std::shared_ptr<const AccessTree> tree;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        tree = std::move(state.pending);
    }
    if (tree && state.bridge_up) atk::apply_tree(state.model, std::move(tree));
}

// On the adapter's thread: each listener hears the key, as GTK calls them;
// the key is kept when one of them keeps it.
void deliver_key(AdapterState& state, KeyCall& call) {
    const AccessKey& key = call.key;
    AtkKeyEventStruct event{};
    event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = key.state;
    event.keyval = key.keysym;
    event.length = static_cast<gint>(key.text.size());
    event.string = const_cast<gchar*>(key.text.c_str());
    event.keycode = static_cast<guint16>(key.keycode);
    event.timestamp = key.time;
    bool consumed = false;
    // A listener may remove itself while called.
    const std::vector<KeyListener> listeners = g_key_listeners;
    for (const KeyListener& l : listeners)
        if (!state.stopping.load() && l.function(&event, l.data)) consumed = true;
    {
        std::lock_guard<std::mutex> lock(call.mutex);
        call.answered = true;
        call.consumed = consumed;
    }
    call.answered_cv.notify_all();
    std::lock_guard<std::mutex> lock(state.mutex);
    --state.keys_in_flight;
}

// When the window's activation at start-up is told again (see retell_activation).
constexpr guint kRetellAfterStartSeconds = 1;

void run(AdapterState& state) {
    g_main_context_push_thread_default(state.context);
    // The root and the toolkit's name, before the bridge asks for them.
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = root_of_program;
    util->get_toolkit_name = toolkit_name;
    util->get_toolkit_version = toolkit_version;
    util->add_key_event_listener = add_key_event_listener;
    util->remove_key_event_listener = remove_key_event_listener;
    g_request_frame = state.start.request_frame;
    atk::register_types();
    AtkModel& model = state.model;
    model.locale = state.start.locale;
    model.post_action = [&state](AccessAction action) {
        if (!state.stopping.load() && state.start.post_action)
            state.start.post_action(std::move(action));
    };
    model.application = atk::make_application_object(model, state.start.window_title.c_str());
    g_root = model.application;

    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        // No accessibility bus: the launcher runs on without readers.
        spdlog::info("screen readers: no accessibility bus; the window is not served");
    } else {
        atk_bridge_set_event_context(state.context);
        spdlog::debug("screen readers: served on the accessibility bus");
        state.bridge_up = true;
        // A reader hears of the window once the bridge knows what it listens to.
        GSource* retell = g_timeout_source_new_seconds(kRetellAfterStartSeconds);
        g_source_set_callback(
            retell,
            [](gpointer model) -> gboolean {
                atk::retell_activation(*static_cast<AtkModel*>(model));
                return G_SOURCE_REMOVE;
            },
            &model, nullptr);
        g_source_attach(retell, state.context);
        g_source_unref(retell);
        if (!state.stopping.load()) {
            state.active.store(true, std::memory_order_release);
            if (state.start.request_frame) state.start.request_frame();  // a first tree, at once
        }
    }
    // Until stopped (at once when the stop came during the start).
    if (!state.stopping.load()) g_main_loop_run(state.loop);
    state.active.store(false, std::memory_order_release);
    if (state.bridge_up) {
        atk_bridge_adaptor_cleanup();
        atk::release_objects(model);
    }
    g_root = nullptr;
    g_key_listeners.clear();
    g_wants_keys.store(false, std::memory_order_release);
    g_request_frame = nullptr;
    atk::detach_object(model.application);
    g_object_unref(model.application);
    g_type_class_unref(util);
    g_main_context_pop_thread_default(state.context);
}

// How many keys may wait for a reader that has not answered.
constexpr int kKeyBacklog = 64;

// How long the window waits at exit for the adapter's thread; past it the
// thread (held up by a bus that does not answer) is left to the process's end.
constexpr auto kStopWait = std::chrono::seconds(2);

class AtkAdapter final : public AccessAdapter {
  public:
    explicit AtkAdapter(AdapterStart start)
        : state_(std::make_shared<AdapterState>(std::move(start))) {
        std::promise<void> ended;
        ended_ = ended.get_future();
        thread_ = std::thread([state = state_, ended = std::move(ended)]() mutable {
            run(*state);
            ended.set_value();
        });
    }

    ~AtkAdapter() override {
        state_->stopping.store(true);
        // The loop ends from inside: a quit before it runs would be lost.
        GSource* stop = g_idle_source_new();
        g_source_set_priority(stop, G_PRIORITY_HIGH);
        g_source_set_callback(
            stop,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            state_->loop, nullptr);
        g_source_attach(stop, state_->context);
        g_source_unref(stop);
        if (ended_.wait_for(kStopWait) == std::future_status::ready) {
            thread_.join();
        } else {
            spdlog::warn("screen readers: the accessibility bus does not answer; not waiting");
            thread_.detach();
        }
    }

    bool active() const override { return state_->active.load(std::memory_order_acquire); }

    void publish(std::shared_ptr<const AccessTree> tree) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        const bool scheduled = state_->pending != nullptr;
        state_->pending = std::move(tree);
        if (scheduled) return;  // the source already on its way takes the newer tree
        GSource* source = g_idle_source_new();
        // Dispatched only by the adapter's thread, which holds the state.
        g_source_set_callback(
            source,
            [](gpointer state) -> gboolean {
                take_tree(*static_cast<AdapterState*>(state));
                return G_SOURCE_REMOVE;
            },
            state_.get(), nullptr);
        g_source_attach(source, state_->context);
        g_source_unref(source);
    }

    bool wants_keys() const override {
        return active() && g_wants_keys.load(std::memory_order_acquire);
    }

    bool offer_key(const AccessKey& key, std::chrono::milliseconds limit) override {
        if (!wants_keys()) return false;
        auto call = std::make_shared<KeyCall>();
        call->key = key;
        bool wait = false;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            // A reader that has stopped answering gets no more keys past a
            // short backlog.
            if (state_->keys_in_flight >= kKeyBacklog) return false;
            // A reader still busy with earlier keys hears this one after
            // them; the window does not wait for it.
            wait = state_->keys_in_flight == 0;
            ++state_->keys_in_flight;
        }
        struct Delivery {
            AdapterState* state;
            std::shared_ptr<KeyCall> call;
        };
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_HIGH_IDLE);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                auto* d = static_cast<Delivery*>(data);
                deliver_key(*d->state, *d->call);
                return G_SOURCE_REMOVE;
            },
            new Delivery{state_.get(), call},
            [](gpointer data) { delete static_cast<Delivery*>(data); });
        g_source_attach(source, state_->context);
        g_source_unref(source);
        if (!wait) return false;
        std::unique_lock<std::mutex> lock(call->mutex);
        if (!call->answered_cv.wait_for(lock, limit, [&] { return call->answered; })) {
            spdlog::debug("screen readers: no answer for a key in {} ms", limit.count());
            return false;
        }
        return call->consumed;
    }

  private:
    std::shared_ptr<AdapterState> state_;
    std::future<void> ended_;
    std::thread thread_;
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
