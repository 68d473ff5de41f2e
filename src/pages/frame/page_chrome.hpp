#pragma once
// What every page is framed by: the page card, the page header's labels,
// the account pages' frame and the "◀ Back" button.
#include <imgui.h>

#include "pages/frame/navigation.hpp"
#include "ui/frame.hpp"

namespace pages::frame {

// The page card drawn inside the window background on every page.
ui::FrameStyle page_card_style(ImVec2 min_content);

// One line of a page header: centred, at `size` points, not selectable.
void header_label(const char* text, float size, ImU32 colour);

// An account page's header (texts in English, shown translated): its title at 48 points in the
// strong text colour, 6 points of space, its subtitle at 18 points in grey.
struct PageTitle {
    const char* title;
    const char* subtitle;
};
void show_page_title(const PageTitle& title);

// The panel inside which the account pages are drawn.
ui::FrameStyle account_page_frame_style();

// "◀ Back": always enabled; leads to the launcher page.
void back_button(Navigation& navigation);

}  // namespace pages::frame
