#pragma once
// The frames and the button that several pages share.
#include "app/screen.hpp"
#include "ui/frame.hpp"

// The page card drawn inside the window background on every page.
ui::FrameStyle page_card_style(ImVec2 min_content);

// The panel inside which the account pages are drawn.
ui::FrameStyle account_page_frame_style();

// "◀ Back": always enabled; leads to the launcher page.
void back_button(NextScreen& next_screen);
