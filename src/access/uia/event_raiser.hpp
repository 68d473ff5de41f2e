#pragma once
// Raising the events of tree_events through UI Automation. The functions are
// reached through a table, so that the tests can record what would be
// raised; the system's table looks UiaRaiseNotificationEvent up at run time,
// because Wine (and Windows before 10 1709) lacks it.
#include <memory>
#include <vector>

#include "access/uia/provider_context.hpp"
#include "access/uia/tree_events.hpp"
#include "access/uia/uia_declarations.hpp"

namespace accessibility::uia {

struct RaiseFunctions {
    HRESULT(WINAPI* automation_event)(IRawElementProviderSimple* provider, EVENTID id) = nullptr;
    HRESULT(WINAPI* property_changed)
    (IRawElementProviderSimple* provider, PROPERTYID id, VARIANT old_value,
     VARIANT new_value) = nullptr;
    RaiseNotificationEventFunction notification = nullptr;  // null where the system lacks it
    BOOL(WINAPI* clients_listening)() = nullptr;
};

// UiaRaiseAutomationEvent, UiaRaiseAutomationPropertyChangedEvent,
// UiaClientsAreListening, and UiaRaiseNotificationEvent where it exists.
RaiseFunctions system_raise_functions();

// Raises each event on a provider of its node (nothing when no client
// listens). Returns at once: UI Automation delivers the events on its own.
void raise_events(const RaiseFunctions& functions, const std::shared_ptr<ProviderContext>& context,
                  const std::vector<TreeEvent>& events);

}  // namespace accessibility::uia
