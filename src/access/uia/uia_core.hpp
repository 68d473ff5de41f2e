#pragma once
// uiautomationcore.dll, loaded when the first reader asks for the window's UI
// Automation root and not before: a launcher that no reader ever reads starts
// and runs without it (no load time, no memory). The functions are looked up
// by name; UiaRaiseNotificationEvent may be missing (Wine, Windows before 10
// version 1709). Only the functions named here are ever called (see
// uia_declarations.hpp for those that must never be).
#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

struct UiaCore {
    decltype(&UiaReturnRawElementProvider) return_raw_element_provider = nullptr;
    decltype(&UiaHostProviderFromHwnd) host_provider_from_hwnd = nullptr;
    decltype(&UiaRaiseAutomationEvent) raise_automation_event = nullptr;
    decltype(&UiaRaiseAutomationPropertyChangedEvent) raise_property_changed = nullptr;
    decltype(&UiaClientsAreListening) clients_are_listening = nullptr;
    RaiseNotificationEventFunction raise_notification = nullptr;  // may be missing
};

// Loads the library on the first call (any thread; once); nullptr when it or
// one of the required functions is missing: no reader can be served then.
const UiaCore* load_uia_core();

// The library if it has been loaded, without loading it.
const UiaCore* loaded_uia_core();

}  // namespace accessibility::uia
