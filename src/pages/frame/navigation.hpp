#pragma once
// How a page asks for another page: it names the page's type, and the
// application shows that page from the next frame, with a new, empty state.
// Pages never switch the page themselves, so the page being drawn stays
// whole until its frame is over.
//
// A page names another by a declaration of its type alone
// (`namespace pages::account { struct AccountMenuPage; }`): pages of one
// layer never include one another, and the one list of the pages is the
// application's (app/screen.hpp).
#include <optional>

namespace pages::frame {

// Which page, known without the page's definition: one address per type.
class PageTag {
  public:
    template <class Page>
    static PageTag of() {
        return PageTag(&marker<Page>);
    }
    bool operator==(const PageTag&) const = default;

  private:
    // Writable, so that no linker folds two markers into one address.
    template <class Page>
    static inline char marker = 0;
    explicit PageTag(const char* marker) : marker_(marker) {}
    const char* marker_;
};

class Navigation {
  public:
    // Asks for the page of type `Page`; a later request in the same frame
    // replaces this one.
    template <class Page>
    void go_to() {
        requested_ = PageTag::of<Page>();
    }
    std::optional<PageTag> requested() const { return requested_; }

  private:
    std::optional<PageTag> requested_;
};

}  // namespace pages::frame
