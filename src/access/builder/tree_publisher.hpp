#pragma once
// Hands each frame's tree to the platform's adapter only when it differs
// from the last one handed over, and numbers the pages so that an adapter
// can tell a page change.
#include <memory>

#include "access/tree.hpp"

namespace accessibility {

class TreePublisher {
  public:
    explicit TreePublisher(AccessAdapter& adapter) : adapter_(adapter) {}

    // The tree of a frame drawn on page `page` (any number that differs
    // between pages). True when it was handed over.
    bool offer(AccessTree tree, int page);

    // The last tree handed over; none before the first.
    const std::shared_ptr<const AccessTree>& last() const { return last_; }

  private:
    AccessAdapter& adapter_;
    std::shared_ptr<const AccessTree> last_;
    int page_ = -1;
    std::uint32_t serial_ = 0;
};

}  // namespace accessibility
