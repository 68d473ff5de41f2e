#include "entry/access_session.hpp"

#include <imgui.h>
#ifdef _WIN32
#include <SDL_syswm.h>  // the window's HWND (on X11 it brings Xlib's macros)
#endif

#include <chrono>
#include <utility>

#include "access/builder/tree_builder.hpp"
#include "entry/desktop_key.hpp"
#include "i18n/translate.hpp"
#include "ui/access_note.hpp"
#include "ui/frame_context.hpp"

namespace entry {

AccessSession::AccessSession(SDL_Window* window, const char* title, float pixels_per_point)
    : window_(window), pixels_per_point_(pixels_per_point), title_(title) {
    const Uint32 first = SDL_RegisterEvents(2);
    if (first != static_cast<Uint32>(-1)) action_event_ = first;  // else: no readers
}

void AccessSession::after_present() {
    if (started_ || action_event_ == 0) return;
    started_ = true;
    accessibility::AdapterStart start;
    start.window_title = title_;
    start.locale = i18n::current_language().code;
#ifdef _WIN32
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info)) start.native_window = info.info.win.window;
#endif
    // Called on the adapter's threads: the action travels in the event and
    // wakes the loop; nothing waits.
    start.post_action = [type = action_event_](accessibility::AccessAction action) {
        SDL_Event event{};
        event.type = type;
        event.user.data1 = new accessibility::AccessAction(std::move(action));
        if (SDL_PushEvent(&event) != 1)
            delete static_cast<accessibility::AccessAction*>(event.user.data1);
    };
    start.request_frame = [type = action_event_ + 1] {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    };
    adapter_ = accessibility::start_platform_adapter(start);
    if (adapter_) publisher_ = std::make_unique<accessibility::TreePublisher>(*adapter_);
}

namespace {

// How long a key waits for a reader's answer before the window acts on it
// anyway (a reader answers in milliseconds; one that hangs holds one key up
// this long, and no other until it answers).
constexpr std::chrono::milliseconds kKeyAnswerWait{400};

}  // namespace

AccessSession::~AccessSession() {
    if (offering_keys_) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    publisher_.reset();
    adapter_.reset();  // its threads end here: no action comes after
    if (action_event_ == 0) return;
    // Actions still queued own their copies.
    SDL_Event events[16];
    int n;
    while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, action_event_, action_event_)) > 0)
        for (int i = 0; i < n; ++i)
            delete static_cast<accessibility::AccessAction*>(events[i].user.data1);
}

void AccessSession::follow_key_listening() {
    const bool wanted = adapter_ && adapter_->wants_keys();
    if (wanted == offering_keys_) return;
    offering_keys_ = wanted;
    SDL_EventState(SDL_SYSWMEVENT, wanted ? SDL_ENABLE : SDL_DISABLE);
}

bool AccessSession::take_key(const SDL_Event& event) {
    switch (event.type) {
        case SDL_SYSWMEVENT: {
            // SDL puts the desktop's key event just before its own key (and
            // text) events for it.
            const auto key = desktop_key(event);
            if (!key) return true;
            const bool kept =
                adapter_ && adapter_->wants_keys() && adapter_->offer_key(*key, kKeyAnswerWait);
            if (key->press) {
                kept_press_ = kept;
                kept_text_ = kept;
            } else {
                kept_release_ = kept;
            }
            return true;
        }
        case SDL_KEYDOWN:
            return std::exchange(kept_press_, false);
        case SDL_KEYUP:
            return std::exchange(kept_release_, false);
        case SDL_TEXTINPUT:
            return std::exchange(kept_text_, false);
        default:
            return false;
    }
}

bool AccessSession::take_event(const SDL_Event& event) {
    if (action_event_ == 0) return false;
    if (take_key(event)) return true;
    if (event.type == action_event_) {
        std::unique_ptr<accessibility::AccessAction> action(
            static_cast<accessibility::AccessAction*>(event.user.data1));
        if (action) actions_.push_back(std::move(*action));
        return true;
    }
    return event.type == action_event_ + 1;
}

bool AccessSession::hand_action_to_frame() {
    if (actions_.empty()) {
        ui::set_reader_action(std::nullopt);
        return false;
    }
    ui::set_reader_action(accessibility::to_reader_action(std::move(actions_.front())));
    actions_.pop_front();
    return !actions_.empty();
}

void AccessSession::after_frame(int page) {
    // An action its widget did not take this frame (gone, or not drawn) is dropped.
    ui::set_reader_action(std::nullopt);
    follow_key_listening();
    if (!adapter_ || !adapter_->active()) return;
    const ui::FrameContext& frame = ui::frame_context();
    const accessibility::TreeInput input{frame.widgets.current, frame.widgets.groups,
                                         frame.focus.focused,   ImGui::GetIO().DisplaySize,
                                         pixels_per_point_,     SDL_GetWindowTitle(window_)};
    accessibility::AccessTree tree = accessibility::build_access_tree(input);
    SDL_GetWindowPosition(window_, &tree.window_x, &tree.window_y);
    tree.window_active = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    publisher_->offer(std::move(tree), page);
}

}  // namespace entry
