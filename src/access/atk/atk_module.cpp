// The one symbol the adapter's loadable module gives out. Every other symbol
// of the module stays hidden (the module is built with hidden visibility), so
// its start_platform_adapter never meets the launcher's.
#include "access/atk_module.hpp"

extern "C" __attribute__((visibility("default"))) accessibility::AccessAdapter*
zelquin_access_atk_start(const accessibility::AdapterStart* start) {
    if (start == nullptr) return nullptr;
    return accessibility::start_platform_adapter(*start).release();
}
