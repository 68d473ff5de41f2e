/*
 * Guards the current tree and the closed flag with one mutex, so a thread that asks gets a whole
 * tree or nullptr. A tree already handed out outlives publish() and close() through its shared
 * pointer. Actions go the other way, through post(), until close().
 */
#include "access/uia/provider_context.hpp"

#include <algorithm>
#include <utility>

namespace accessibility::uia {

namespace {

std::shared_ptr<const AccessTree> root_only_tree(const std::string& title) {
    auto tree = std::make_shared<AccessTree>();
    AccessNode root;
    root.id = 0;
    root.role = AccessRole::Window;
    root.name = title;
    tree->nodes.push_back(std::move(root));
    return tree;
}

}  // namespace

// tree_ is built from the member window_title_, since the parameter has been moved from by then;
// this needs window_title_ to stay declared before tree_.
ProviderContext::ProviderContext(HWND window, std::string window_title,
                                 std::function<void(AccessAction)> post_action)
    : window_(window),
      window_title_(std::move(window_title)),
      post_action_(std::move(post_action)),
      tree_(root_only_tree(window_title_)) {}

std::shared_ptr<const AccessTree> ProviderContext::tree() const {
    std::lock_guard lock(mutex_);
    return closed_ ? nullptr : tree_;
}

std::shared_ptr<const AccessTree> ProviderContext::publish(std::shared_ptr<const AccessTree> tree) {
    std::lock_guard lock(mutex_);
    if (closed_) return nullptr;
    std::swap(tree_, tree);
    return tree;
}

bool ProviderContext::post(AccessAction action) const {
    // Under the lock, so that close() returns only once no action can reach
    // the window thread any more (the sink never blocks).
    std::lock_guard lock(mutex_);
    if (closed_ || !post_action_) return false;
    post_action_(std::move(action));
    return true;
}

POINT ProviderContext::client_origin() const {
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    return origin;
}

void ProviderContext::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    tree_.reset();
}

// Searches the nodes' child lists in order; nullptr when no node lists the id. The result points
// into the tree, so the caller must keep the tree alive while using it.
const AccessNode* parent_of(const AccessTree& tree, std::uint32_t id) {
    for (const auto& node : tree.nodes)
        if (std::find(node.children.begin(), node.children.end(), id) != node.children.end())
            return &node;
    return nullptr;
}

}  // namespace accessibility::uia
