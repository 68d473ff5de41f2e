// The one symbol the adapter's loadable module gives out. Every other symbol
// of the module stays hidden (the module is built with hidden visibility), so
// its start_platform_adapter never meets the launcher's.
#include "access/atk_module.hpp"

#include "i18n/translate.hpp"

extern "C" __attribute__((visibility("default"))) accessibility::AccessAdapter*
zelquin_access_atk_start(const accessibility::AdapterStart* start) {
    if (start == nullptr) return nullptr;
    // The module's words for readers ("Success", "Failure") in the window's
    // language: the program bound the catalogs; this copy of the
    // translations only learns which language it chose.
    i18n::use_chosen_language(start->locale);
    return accessibility::start_platform_adapter(*start).release();
}
