#pragma once
// The Windows side of accessibility: a UI Automation provider for the
// launcher's window. Nothing is built until a reader first asks the window
// for its UI Automation root; from then on, active() is true, every tree the
// window thread publishes is swapped in under a lock (readers' questions are
// answered on UI Automation's threads from that tree and never wake the
// window thread) and the difference from the last one is raised as events,
// as is the focus when the window gets the keyboard focus.
#include <atomic>
#include <memory>
#include <optional>

#include "access/platform_adapter.hpp"
#include "access/uia/event_raiser.hpp"
#include "access/uia/node_provider.hpp"
#include "access/uia/provider_context.hpp"
#include "access/uia/window_hook.hpp"

namespace accessibility::uia {

class UiaAdapter final : public AccessAdapter {
  public:
    // On the window's thread. `raise`: the system's functions
    // (system_raise_functions(), once UI Automation is loaded) unless given.
    explicit UiaAdapter(const AdapterStart& start,
                        std::optional<RaiseFunctions> raise = std::nullopt);
    // On the window's thread, before the window is destroyed (or after: the
    // hook lets go of it on WM_DESTROY).
    ~UiaAdapter() override;

    bool active() const override { return active_.load(std::memory_order_acquire); }
    void publish(std::shared_ptr<const AccessTree> tree) override;

    const std::shared_ptr<ProviderContext>& context() const { return context_; }
    bool hooked() const { return hook_ && hook_->attached(); }

  private:
    void reader_arrived();
    void window_focused();

    const std::shared_ptr<ProviderContext> context_;
    const std::optional<RaiseFunctions> raise_;
    const std::function<void()> request_frame_;
    std::atomic<bool> active_{false};
    bool published_ = false;
    std::unique_ptr<WindowHook> hook_;
};

}  // namespace accessibility::uia
