#include "access/uia/window_hook.hpp"

#include <commctrl.h>

#include <utility>

#include "access/uia/uia_core.hpp"

namespace accessibility::uia {

namespace {
constexpr UINT_PTR kSubclassId = 0x5a55;  // this hook's among the window's subclasses
}

WindowHook::WindowHook(HWND window, IRawElementProviderSimple* root,
                       std::function<void()> on_root_request, std::function<void()> on_detach,
                       std::function<void()> on_focus)
    : window_(window),
      root_(root),
      on_root_request_(std::move(on_root_request)),
      on_detach_(std::move(on_detach)),
      on_focus_(std::move(on_focus)) {
    root_->AddRef();
    attached_ = SetWindowSubclass(window_, window_procedure, kSubclassId,
                                  reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

WindowHook::~WindowHook() {
    detach();
    root_->Release();
}

void WindowHook::detach() {
    if (!attached_) return;
    attached_ = false;
    // Releases every provider UI Automation holds for the window (the
    // documented way for a window that goes away); nothing to release when
    // no reader ever came.
    if (const UiaCore* core = loaded_uia_core())
        core->return_raw_element_provider(window_, 0, 0, nullptr);
    RemoveWindowSubclass(window_, window_procedure, kSubclassId);
    if (on_detach_) on_detach_();
}

LRESULT CALLBACK WindowHook::window_procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    auto* hook = reinterpret_cast<WindowHook*>(data);
    switch (message) {
        case WM_GETOBJECT:
            // Other object ids (the MSAA client, the caret...) go to the
            // window's own procedure as before.
            // UI Automation is loaded here, for the first reader.
            if (static_cast<LONG>(lparam) == kRootObjectId) {
                if (const UiaCore* core = load_uia_core()) {
                    if (hook->on_root_request_) hook->on_root_request_();
                    return core->return_raw_element_provider(window, wparam, lparam, hook->root_);
                }
            }
            break;
        case WM_SETFOCUS: {
            // The window's own handling first: the focus is the window's
            // when the reader is told.
            const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
            if (hook->on_focus_) hook->on_focus_();
            return result;
        }
        case WM_DESTROY:
            hook->detach();
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace accessibility::uia
