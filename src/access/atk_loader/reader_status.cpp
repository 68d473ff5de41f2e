#include "access/atk_loader/reader_status.hpp"

#include <dbus/dbus.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace accessibility::atk_loader {
namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// How long the caller waits at the end for a thread held up by a bus that
// does not answer (its connect and registration are the only calls that
// wait); past it the thread is left to the process's end.
constexpr auto kStopWait = std::chrono::seconds(2);

// The session bus's address: the environment's, else the per-user bus of
// systemd and dbus-broker. Never "autolaunch:", which would start a bus
// that outlives the launcher.
std::string session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        if (access(socket.c_str(), F_OK) == 0) return "unix:path=" + socket;
    }
    return {};
}

struct DBusErrorGuard {
    DBusError error;
    DBusErrorGuard() { dbus_error_init(&error); }
    ~DBusErrorGuard() { dbus_error_free(&error); }
    const char* text() const { return error.message ? error.message : "unknown error"; }
};

// True when the a{sv} at `dict` has IsEnabled or ScreenReaderEnabled true.
bool says_wanted(DBusMessageIter* dict) {
    bool wanted = false;
    if (dbus_message_iter_get_arg_type(dict) != DBUS_TYPE_ARRAY) return false;
    DBusMessageIter entries;
    dbus_message_iter_recurse(dict, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        const char* name = nullptr;
        if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&entry, &name);
            dbus_message_iter_next(&entry);
        }
        if (name &&
            (std::strcmp(name, "IsEnabled") == 0 ||
             std::strcmp(name, "ScreenReaderEnabled") == 0) &&
            dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
            DBusMessageIter value;
            dbus_message_iter_recurse(&entry, &value);
            if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t on = FALSE;
                dbus_message_iter_get_basic(&value, &on);
                wanted = wanted || on;
            }
        }
        dbus_message_iter_next(&entries);
    }
    return wanted;
}

}  // namespace

struct ReaderStatusWatch::State {
    explicit State(std::function<void()> f) : on_wanted(std::move(f)) {}
    ~State() {
        if (wake_fd >= 0) close(wake_fd);
    }

    std::function<void()> on_wanted;  // called under `mutex` while !stopping
    std::mutex mutex;
    bool stopping = false;
    int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    void tell_wanted() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!stopping) on_wanted();
    }
    bool stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }
};

namespace {

using State = ReaderStatusWatch::State;

// Asks for all of org.a11y.Status; the answer comes back in the loop.
dbus_uint32_t ask_status(DBusConnection* connection) {
    DBusMessage* call =
        dbus_message_new_method_call(kBusName, kBusPath, kPropertiesInterface, "GetAll");
    if (!call) return 0;
    const char* interface = kStatusInterface;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
    dbus_uint32_t serial = 0;
    if (!dbus_connection_send(connection, call, &serial)) serial = 0;
    dbus_message_unref(call);
    return serial;
}

// Handles one message; true when it says that a reader is wanted.
bool wanted_by(DBusConnection* connection, DBusMessage* message, dbus_uint32_t& asked) {
    const int type = dbus_message_get_type(message);
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && asked != 0 &&
        dbus_message_get_reply_serial(message) == asked) {
        asked = 0;
        DBusMessageIter args;
        return dbus_message_iter_init(message, &args) && says_wanted(&args);
    }
    if (type == DBUS_MESSAGE_TYPE_ERROR && asked != 0 &&
        dbus_message_get_reply_serial(message) == asked) {
        asked = 0;
        // No AT-SPI on this bus (yet): its PropertiesChanged will tell.
        spdlog::debug("screen readers: no accessibility status on the session bus ({})",
                      dbus_message_get_error_name(message));
        return false;
    }
    if (dbus_message_is_signal(message, kPropertiesInterface, "PropertiesChanged")) {
        DBusMessageIter args;
        const char* interface = nullptr;
        if (!dbus_message_iter_init(message, &args) ||
            dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_STRING)
            return false;
        dbus_message_iter_get_basic(&args, &interface);
        if (std::strcmp(interface, kStatusInterface) != 0) return false;
        dbus_message_iter_next(&args);
        if (says_wanted(&args)) return true;
        // Invalidated rather than sent: ask again.
        dbus_message_iter_next(&args);
        if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY &&
            dbus_message_iter_get_element_count(&args) > 0 && asked == 0)
            asked = ask_status(connection);
    }
    return false;
}

void watch(State& state) {
    const std::string address = session_bus_address();
    if (address.empty()) {
        spdlog::debug("screen readers: no session bus; not watching for readers");
        return;
    }
    DBusErrorGuard error;
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error.error);
    if (!connection) {
        if (!state.stopped())
            spdlog::debug("screen readers: session bus not reached: {}", error.text());
        return;
    }
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    int bus_fd = -1;
    if (!dbus_bus_register(connection, &error.error) ||
        !dbus_connection_get_unix_fd(connection, &bus_fd)) {
        // Not once the watch has been given up on (a bus that answered too
        // late): the program may be ending, its log with it.
        if (!state.stopped())
            spdlog::debug("screen readers: session bus refused us: {}", error.text());
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        return;
    }
    // Changes first, then the current values: a change between the two is
    // not lost.
    const std::string rule = std::string("type='signal',interface='") + kPropertiesInterface +
                             "',member='PropertiesChanged',path='" + kBusPath + "',arg0='" +
                             kStatusInterface + "'";
    dbus_bus_add_match(connection, rule.c_str(), nullptr);
    dbus_uint32_t asked = ask_status(connection);
    dbus_connection_flush(connection);

    while (!state.stopped() && dbus_connection_get_is_connected(connection)) {
        while (DBusMessage* message = dbus_connection_pop_message(connection)) {
            const bool wanted = wanted_by(connection, message, asked);
            dbus_message_unref(message);
            if (wanted) state.tell_wanted();
        }
        dbus_connection_flush(connection);
        pollfd fds[2] = {{bus_fd, POLLIN, 0}, {state.wake_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;  // EINTR
        if (fds[1].revents) break;
        dbus_connection_read_write(connection, 0);
    }
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

}  // namespace

ReaderStatusWatch::ReaderStatusWatch(std::function<void()> on_wanted)
    : state_(std::make_shared<State>(std::move(on_wanted))) {
    std::promise<void> ended;
    ended_ = ended.get_future();
    thread_ = std::thread([state = state_, ended = std::move(ended)]() mutable {
        watch(*state);
        ended.set_value();
    });
}

ReaderStatusWatch::~ReaderStatusWatch() {
    {
        // Waits for a call of on_wanted in progress; none comes after.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    const std::uint64_t one = 1;
    if (state_->wake_fd >= 0 && write(state_->wake_fd, &one, sizeof one) < 0)
        spdlog::debug("screen readers: the status watch could not be woken");
    if (ended_.wait_for(kStopWait) == std::future_status::ready) {
        thread_.join();
    } else {
        spdlog::warn("screen readers: the session bus does not answer; not waiting");
        thread_.detach();
    }
}

}  // namespace accessibility::atk_loader
