/*
 * Turns a list of tree events into calls on UI Automation's raise functions. The table is filled
 * once the core library is loaded; raising first asks whether a client listens, then builds a
 * short-lived provider for each event's node, makes the one call that the event's kind needs, and
 * drops the provider. Variants and strings made for a call are freed right after it.
 */
#include "access/uia/event_raiser.hpp"

#include "access/uia/node_provider.hpp"
#include "access/uia/uia_core.hpp"
#include "access/uia/variant_values.hpp"

namespace accessibility::uia {

namespace {

// A string comes back as a BSTR inside the VARIANT, so the caller must pass the result to
// VariantClear. A value that is none of the three types gives VT_EMPTY.
VARIANT to_variant(const EventValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return variant_bool(*flag);
    if (const int* number = std::get_if<int>(&value)) return variant_int(*number);
    if (const std::string* text = std::get_if<std::string>(&value)) return variant_string(*text);
    VARIANT empty;
    VariantInit(&empty);
    return empty;
}

void raise_one(const RaiseFunctions& functions, IRawElementProviderSimple* provider,
               const TreeEvent& event) {
    switch (event.kind) {
        case TreeEvent::Kind::FocusChanged:
            functions.automation_event(provider, kFocusChangedEvent);
            return;
        case TreeEvent::Kind::LiveRegionChanged:
            functions.automation_event(provider, kLiveRegionChangedEvent);
            return;
        case TreeEvent::Kind::PropertyChanged: {
            VARIANT before = to_variant(event.old_value), after = to_variant(event.new_value);
            functions.property_changed(provider, event.property, before, after);
            VariantClear(&before);
            VariantClear(&after);
            return;
        }
        case TreeEvent::Kind::Notification: {
            if (!functions.notification) return;
            BSTR text = bstr_from_utf8(event.text);
            BSTR activity = bstr_from_utf8(event.activity);
            // Either allocation may have failed; SysFreeString accepts null, so both are freed
            // whether or not the call was made.
            if (text && activity)
                functions.notification(provider, event.notification_kind,
                                       kNotificationProcessingMostRecent, text, activity);
            SysFreeString(text);
            SysFreeString(activity);
            return;
        }
    }
}

}  // namespace

RaiseFunctions system_raise_functions() {
    RaiseFunctions functions;
    if (const UiaCore* core = loaded_uia_core()) {
        functions.automation_event = core->raise_automation_event;
        functions.property_changed = core->raise_property_changed;
        functions.clients_listening = core->clients_are_listening;
        functions.notification = core->raise_notification;
    }
    return functions;
}

void raise_events(const RaiseFunctions& functions, const std::shared_ptr<ProviderContext>& context,
                  const std::vector<TreeEvent>& events) {
    // This test also covers an unfilled table: raise_one calls automation_event and
    // property_changed unchecked, so a table that sets clients_listening must set those two as
    // well.
    if (events.empty() || !functions.clients_listening || !functions.clients_listening()) return;
    for (const auto& event : events) {
        NodeProvider* provider = NodeProvider::create(context, event.node_id);
        raise_one(functions, provider->simple(), event);
        // Gives up the reference that create returned.
        provider->Release();
    }
}

}  // namespace accessibility::uia
