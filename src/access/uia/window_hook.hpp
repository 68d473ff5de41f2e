#pragma once
// The launcher's window, subclassed to answer UI Automation: WM_GETOBJECT for
// the UI Automation root gets the root provider (UiaReturnRawElementProvider),
// and the first such request tells the adapter that a reader has arrived;
// when the window gets the keyboard focus, the adapter is told (readers hear
// where the focus is, as for any window that comes to the front).
// When the window is destroyed, or the hook is removed first, UI Automation is
// told to let go of the window's providers. Made, used and destroyed on the
// window's own thread (SetWindowSubclass requires it).
#include <functional>

#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

class WindowHook {
  public:
    // `root` gains a reference held until the hook is removed;
    // `on_root_request` runs on each root request, before the answer;
    // `on_detach` runs once when the hook lets go of the window;
    // `on_focus` runs each time the window has got the keyboard focus.
    WindowHook(HWND window, IRawElementProviderSimple* root, std::function<void()> on_root_request,
               std::function<void()> on_detach, std::function<void()> on_focus = {});
    ~WindowHook();
    WindowHook(const WindowHook&) = delete;
    WindowHook& operator=(const WindowHook&) = delete;

    bool attached() const { return attached_; }

  private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam, UINT_PTR id, DWORD_PTR data);
    void detach();

    const HWND window_;
    IRawElementProviderSimple* root_;
    const std::function<void()> on_root_request_;
    const std::function<void()> on_detach_;
    const std::function<void()> on_focus_;
    bool attached_ = false;
};

}  // namespace accessibility::uia
