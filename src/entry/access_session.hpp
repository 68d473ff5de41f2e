#pragma once
// The window's side of screen readers: starts the platform's adapter once
// the window has shown its first frame (the adapter's start, which asks the
// desktop for an accessibility bus, stays off the way to the first frame),
// builds the accessibility tree after each frame while a
// reader may listen (handing it over only when it changed), and turns the
// readers' actions, which arrive as SDL events, into the widgets' input of
// the next frames, one per frame. Stops the adapter when it ends.
#include <SDL.h>

#include <deque>
#include <memory>

#include "access/builder/tree_publisher.hpp"
#include "access/platform_adapter.hpp"
#include "access/tree.hpp"

namespace entry {

class AccessSession {
  public:
    AccessSession(SDL_Window* window, const char* title, float pixels_per_point);
    // After a frame is on screen: the adapter starts after the first one.
    void after_present();
    ~AccessSession();
    AccessSession(const AccessSession&) = delete;
    AccessSession& operator=(const AccessSession&) = delete;

    // True when `event` was a reader's action or request for a frame, or a
    // key a reader listens to first and kept for itself (taken here; the
    // loop draws frames for it).
    bool take_event(const SDL_Event& event);
    // Before a frame: the next action goes to the widgets. True while more
    // wait, so the loop keeps drawing.
    bool hand_action_to_frame();
    // After a frame of page `page`: the tree, when a reader may listen.
    void after_frame(int page);

  private:
    // Offers the desktop's keys to the readers while one listens to them.
    void follow_key_listening();
    bool take_key(const SDL_Event& event);

    SDL_Window* window_;
    float pixels_per_point_;
    const char* title_;
    Uint32 action_event_ = 0;  // and action_event_ + 1: a frame asked for
    bool started_ = false;
    std::unique_ptr<accessibility::AccessAdapter> adapter_;
    std::unique_ptr<accessibility::TreePublisher> publisher_;
    std::deque<accessibility::AccessAction> actions_;
    bool offering_keys_ = false;  // SDL's system events (the desktop's keys) are on
    // A key a reader kept: SDL's own events for it are dropped (a press's
    // text input with it).
    bool kept_press_ = false, kept_text_ = false, kept_release_ = false;
};

}  // namespace entry
