#pragma once
// Raising the events of tree_events through UI Automation. The functions are
// reached through a table, so that the tests can record what would be
// raised; the system's functions are looked up at run time (uia_core.hpp).
#include <memory>
#include <vector>

#include "access/uia/provider_context.hpp"
#include "access/uia/tree_events.hpp"
#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

struct RaiseFunctions {
    decltype(&UiaRaiseAutomationEvent) automation_event = nullptr;
    decltype(&UiaRaiseAutomationPropertyChangedEvent) property_changed = nullptr;
    RaiseNotificationEventFunction notification = nullptr;  // null where the system lacks it
    decltype(&UiaClientsAreListening) clients_listening = nullptr;
};

// UiaRaiseAutomationEvent, UiaRaiseAutomationPropertyChangedEvent,
// UiaClientsAreListening, and UiaRaiseNotificationEvent where it exists, once
// uiautomationcore.dll has been loaded (uia_core.hpp); none before (nothing
// is raised then: no reader has come).
RaiseFunctions system_raise_functions();

// Raises each event on a provider of its node (nothing when no client
// listens). Returns at once: UI Automation delivers the events on its own.
void raise_events(const RaiseFunctions& functions, const std::shared_ptr<ProviderContext>& context,
                  const std::vector<TreeEvent>& events);

}  // namespace accessibility::uia
