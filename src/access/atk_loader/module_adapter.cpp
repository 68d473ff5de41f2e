// start_platform_adapter on Linux: an adapter that loads nothing of the
// accessibility stack until AT-SPI says that a reader or another assistive
// tool runs. Then the AT-SPI adapter's module (beside the launcher) is loaded
// and started, on the status watch's thread, and every call is passed on to
// it. A launcher nobody reads never maps ATK, atk-bridge, AT-SPI, GObject or
// GLib (the text shaper brings GLib too, but only once a text needs shaping).
#include <SDL.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "access/atk_loader/reader_status.hpp"
#include "access/atk_module.hpp"
#include "access/platform_adapter.hpp"

namespace accessibility {
namespace {

// The module's path: beside the running program (the build tree's src/ and
// the installed program's folder alike).
std::string module_path() {
    std::string folder;
    if (char* base = SDL_GetBasePath()) {
        folder = base;
        SDL_free(base);
    }
    return folder + atk::kModuleFile;
}

// The adapter in the module, or nullptr when the module or its function is
// missing: an error in the log (shown by default), since a reader then finds
// nothing, but the launcher runs on. The module stays loaded for the process's life: the
// types it registers with GLib cannot be taken back.
std::unique_ptr<AccessAdapter> load_adapter(const AdapterStart& start) {
    const std::string path = module_path();
    void* module = SDL_LoadObject(path.c_str());
    if (!module) {
        spdlog::error(
            "screen readers: the adapter module could not be loaded ({}): readers are "
            "not served",
            SDL_GetError());
        return nullptr;
    }
    const auto start_adapter =
        reinterpret_cast<atk::StartFunction>(SDL_LoadFunction(module, atk::kStartFunction));
    if (!start_adapter) {
        spdlog::error("screen readers: {} has no {} ({}): readers are not served", path,
                      atk::kStartFunction, SDL_GetError());
        return nullptr;
    }
    spdlog::debug("screen readers: a reader runs; {} loaded", path);
    return std::unique_ptr<AccessAdapter>(start_adapter(&start));
}

class ModuleAdapter final : public AccessAdapter {
  public:
    explicit ModuleAdapter(const AdapterStart& start) : start_(start) {
        watch_ = std::make_unique<atk_loader::ReaderStatusWatch>([this] { on_reader(); });
    }

    ~ModuleAdapter() override {
        watch_.reset();  // no on_reader() after this
        loaded_.reset();
    }

    bool active() const override {
        const AccessAdapter* adapter = adapter_.load(std::memory_order_acquire);
        return adapter != nullptr && adapter->active();
    }

    void publish(std::shared_ptr<const AccessTree> tree) override {
        if (AccessAdapter* adapter = adapter_.load(std::memory_order_acquire))
            adapter->publish(std::move(tree));
    }

    bool wants_keys() const override {
        const AccessAdapter* adapter = adapter_.load(std::memory_order_acquire);
        return adapter != nullptr && adapter->wants_keys();
    }

    bool offer_key(const AccessKey& key, std::chrono::milliseconds limit) override {
        AccessAdapter* adapter = adapter_.load(std::memory_order_acquire);
        return adapter != nullptr && adapter->offer_key(key, limit);
    }

  private:
    // On the watch's thread, each time a reader is said to run.
    void on_reader() {
        if (tried_) return;
        tried_ = true;
        loaded_ = load_adapter(start_);
        adapter_.store(loaded_.get(), std::memory_order_release);
    }

    const AdapterStart start_;
    // Written once by the watch's thread; the window thread reads the pointer.
    std::unique_ptr<AccessAdapter> loaded_;
    std::atomic<AccessAdapter*> adapter_{nullptr};
    bool tried_ = false;  // the watch's thread only
    std::unique_ptr<atk_loader::ReaderStatusWatch> watch_;
};

}  // namespace

std::unique_ptr<AccessAdapter> start_platform_adapter(const AdapterStart& start) {
    // The documented way to keep a program off the accessibility bus.
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0)
        return nullptr;
    return std::make_unique<ModuleAdapter>(start);
}

}  // namespace accessibility
