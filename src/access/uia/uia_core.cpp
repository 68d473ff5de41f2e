#include "access/uia/uia_core.hpp"

#include <atomic>
#include <mutex>

namespace accessibility::uia {

namespace {

template <class Function>
void look_up(HMODULE library, const char* name, Function& function) {
    // Through a plain function pointer type: FARPROC to another function
    // type is what GetProcAddress is for.
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

std::atomic<const UiaCore*> loaded{nullptr};

}  // namespace

const UiaCore* load_uia_core() {
    static std::once_flag once;
    std::call_once(once, [] {
        // From the system folder only, never from beside the program.
        HMODULE library =
            LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library) return;
        static UiaCore core;
        look_up(library, "UiaReturnRawElementProvider", core.return_raw_element_provider);
        look_up(library, "UiaHostProviderFromHwnd", core.host_provider_from_hwnd);
        look_up(library, "UiaRaiseAutomationEvent", core.raise_automation_event);
        look_up(library, "UiaRaiseAutomationPropertyChangedEvent", core.raise_property_changed);
        look_up(library, "UiaClientsAreListening", core.clients_are_listening);
        look_up(library, "UiaRaiseNotificationEvent", core.raise_notification);
        if (core.return_raw_element_provider && core.host_provider_from_hwnd &&
            core.raise_automation_event && core.raise_property_changed &&
            core.clients_are_listening)
            loaded.store(&core, std::memory_order_release);
        // The library stays loaded for the life of the process: providers
        // handed out may be called until it ends.
    });
    return loaded.load(std::memory_order_acquire);
}

const UiaCore* loaded_uia_core() {
    return loaded.load(std::memory_order_acquire);
}

}  // namespace accessibility::uia
