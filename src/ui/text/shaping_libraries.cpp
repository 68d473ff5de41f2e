/*
 * Fills one table of HarfBuzz and FriBidi function pointers and shares it with the whole program.
 * The state moves from NotLoaded to Loading and then to Ready or Missing, where it stays; with the
 * libraries linked in, it starts at Ready. Whichever of start() and wait() moves it to Loading,
 * under the mutex, has load() run: start() on a worker, wait() on the calling thread. shaping()
 * neither waits nor checks, so Ready must have been seen before it is called.
 */
#include <SDL_loadso.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ui/text/shaping_functions.hpp"

namespace ui {
namespace {

#if defined(ZELQUIN_SHAPING_LINKED)

// Linked in: the table points at the functions themselves.
ShapingFunctions linked_functions() {
    ShapingFunctions f;
#define ZELQUIN_SHAPING_LINK(name) f.name = &::name;
    ZELQUIN_HARFBUZZ_FUNCTIONS(ZELQUIN_SHAPING_LINK)
    ZELQUIN_FRIBIDI_FUNCTIONS(ZELQUIN_SHAPING_LINK)
#undef ZELQUIN_SHAPING_LINK
    return f;
}

#else

constexpr const char* HARFBUZZ_FILE = "libharfbuzz.so.0";
constexpr const char* FRIBIDI_FILE = "libfribidi.so.0";

// One library opened and kept for the rest of the run (its fonts and
// buffers live as long as the program's text does).
void* open_library(const char* file) {
    void* library = SDL_LoadObject(file);
    if (!library)
        spdlog::error("text that needs shaping is drawn without it: {} could not be opened ({})",
                      file, SDL_GetError());
    return library;
}

template <typename Function>
bool find_function(void* library, const char* file, const char* name, Function& out) {
    out = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
    if (!out)
        spdlog::error("text that needs shaping is drawn without it: {} has no {} ({})", file, name,
                      SDL_GetError());
    return out != nullptr;
}

// The table filled from the opened libraries; false (logged) when a library
// or one of its functions is missing.
bool open_functions(ShapingFunctions& f) {
    void* harfbuzz = open_library(HARFBUZZ_FILE);
    if (!harfbuzz) return false;
    void* fribidi = open_library(FRIBIDI_FILE);
    if (!fribidi) return false;
    bool found = true;
// The lookup stands left of &&, so it still runs once found is false: if two names are absent,
// both are logged, not just the first.
#define ZELQUIN_SHAPING_FIND(name) \
    found = find_function(harfbuzz, HARFBUZZ_FILE, #name, f.name) && found;
    ZELQUIN_HARFBUZZ_FUNCTIONS(ZELQUIN_SHAPING_FIND)
#undef ZELQUIN_SHAPING_FIND
#define ZELQUIN_SHAPING_FIND(name) \
    found = find_function(fribidi, FRIBIDI_FILE, #name, f.name) && found;
    ZELQUIN_FRIBIDI_FUNCTIONS(ZELQUIN_SHAPING_FIND)
#undef ZELQUIN_SHAPING_FIND
    return found;
}

#endif

class Libraries {
  public:
    Libraries() {
#if defined(ZELQUIN_SHAPING_LINKED)
        functions_ = linked_functions();
        state_ = ShapingState::Ready;
#endif
    }
    // Destroying a std::thread that is still joinable ends the program, and the worker uses this
    // object's members until load() returns.
    ~Libraries() {
        if (worker_.joinable()) worker_.join();
    }
    Libraries(const Libraries&) = delete;
    Libraries& operator=(const Libraries&) = delete;

    // Acquire pairs with the release store in load(): a thread that sees Ready also sees the
    // filled table, without taking the mutex.
    ShapingState state() const {
        return state_.load(std::memory_order_acquire);
    }

    ShapingState start() {
        std::lock_guard lock(mutex_);
        // Test and store happen under one lock, so two callers cannot both start a worker.
        if (state() == ShapingState::NotLoaded) {
            state_.store(ShapingState::Loading, std::memory_order_release);
            worker_ = std::thread([this] { load(); });
        }
        return state();
    }

    const ShapingFunctions* wait() {
        std::unique_lock lock(mutex_);
        if (state() == ShapingState::NotLoaded) {
            // Nobody asked for a worker: open them on this thread.
            state_.store(ShapingState::Loading, std::memory_order_release);
            // load() locks mutex_ itself, so holding it here would deadlock. Loading is already
            // set, so other threads wait instead of loading again.
            lock.unlock();
            load();
            lock.lock();
        }
        // The condition is tested before sleeping, so a load that has already finished returns at
        // once.
        done_.wait(lock, [this] { return state() != ShapingState::Loading; });
        return state() == ShapingState::Ready ? &functions_ : nullptr;
    }

    const ShapingFunctions& functions() const {
        return functions_;
    }

  private:
    void load() {
#if defined(ZELQUIN_SHAPING_LINKED)
        const bool opened = true;
#else
        // Filled outside the lock, so state changes and waiters are not held up by file access. It
        // is copied only when complete; after a failure functions_ keeps its null pointers.
        ShapingFunctions opened_functions;
        const bool opened = open_functions(opened_functions);
#endif
        std::lock_guard lock(mutex_);
#if !defined(ZELQUIN_SHAPING_LINKED)
        if (opened) functions_ = opened_functions;
#endif
        // Stored after the copy, since readers of the table rely on this state alone.
        state_.store(opened ? ShapingState::Ready : ShapingState::Missing,
                     std::memory_order_release);
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    std::atomic<ShapingState> state_{ShapingState::NotLoaded};
    ShapingFunctions functions_;
    std::thread worker_;
};

Libraries& libraries() {
    static Libraries the_libraries;
    return the_libraries;
}

}  // namespace

ShapingState shaping_state() {
    return libraries().state();
}

ShapingState start_loading_shaping() {
    return libraries().start();
}

const ShapingFunctions* shaping_functions() {
    return libraries().wait();
}

bool wait_for_shaping() {
    return libraries().wait() != nullptr;
}

const ShapingFunctions& shaping() {
    return libraries().functions();
}

}  // namespace ui
