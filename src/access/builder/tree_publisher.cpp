/*
 * Stamps each tree with a serial that rises when the page number changes, then compares it and
 * shares one constant copy with the adapter.
 */
#include "access/builder/tree_publisher.hpp"

#include <utility>

namespace accessibility {

bool TreePublisher::offer(AccessTree tree, int page) {
    if (page != page_) {
        page_ = page;
        ++serial_;
    }
    tree.page_serial = serial_;
    if (last_ && *last_ == tree) return false;
    last_ = std::make_shared<const AccessTree>(std::move(tree));
    adapter_.publish(last_);
    return true;
}

}  // namespace accessibility
