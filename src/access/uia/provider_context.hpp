#pragma once
// What every provider of one window shares: the last tree the window thread
// published, the window, and the way back to the window thread. UI Automation
// calls the providers on its own threads, so the tree is read under a lock
// and handed out as a shared pointer to an immutable tree; the toolkit is
// never touched. Once the adapter has shut down (close()), every provider
// that a reader still holds answers "element not available" and no action
// reaches the window thread any more.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "access/tree.hpp"
#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

class ProviderContext {
  public:
    ProviderContext(HWND window, std::string window_title,
                    std::function<void(AccessAction)> post_action);

    HWND window() const { return window_; }
    const std::string& window_title() const { return window_title_; }
    // The Windows locale id of the window's language (UI Automation's
    // Culture); 0 when unknown. Set before the first provider is handed out.
    LCID culture() const { return culture_; }
    void set_culture(LCID culture) { culture_ = culture; }

    // The last published tree; an empty one (the root alone) before the
    // first; nullptr once closed.
    std::shared_ptr<const AccessTree> tree() const;
    // Swaps in a new tree and returns the one it replaces (nothing once
    // closed).
    std::shared_ptr<const AccessTree> publish(std::shared_ptr<const AccessTree> tree);

    // Hands an action to the window thread; false once closed.
    bool post(AccessAction action) const;

    // The top-left corner of the window's client area on the screen, in
    // pixels: the origin of the nodes' bounds.
    POINT client_origin() const;

    void close();

  private:
    const HWND window_;
    const std::string window_title_;
    const std::function<void(AccessAction)> post_action_;
    mutable std::mutex mutex_;
    std::shared_ptr<const AccessTree> tree_;
    bool closed_ = false;
    LCID culture_ = 0;
};

// The tree's relations that a provider asks for, by node id.
const AccessNode* parent_of(const AccessTree& tree, std::uint32_t id);

}  // namespace accessibility::uia
