#pragma once
// How a page asks for another page: it names the page it wants, and the
// application shows that page from the next frame, with a new, empty state.
// Pages never switch the page themselves, so the page being drawn stays
// whole until its frame is over.
#include <optional>

namespace pages::frame {

// One name per page, in the order of the application's list of pages.
enum class PageId { Launcher, AccountMenu, CreateAccount, ChangePassword };

class Navigation {
  public:
    // Asks for `page`; a later request in the same frame replaces this one.
    void go_to(PageId page) { requested_ = page; }
    std::optional<PageId> requested() const { return requested_; }

  private:
    std::optional<PageId> requested_;
};

}  // namespace pages::frame
