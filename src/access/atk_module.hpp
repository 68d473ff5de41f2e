#pragma once
// The AT-SPI adapter's loadable module (Linux): its file beside the launcher
// and the one function it gives out, as the module defines it
// (access/atk/atk_module.cpp) and the launcher looks it up once a reader runs
// (access/atk_loader). Loading it brings ATK, atk-bridge, AT-SPI and GObject:
// a launcher nobody reads never maps them.
#include "access/platform_adapter.hpp"

extern "C" {
// Starts the adapter (what start_platform_adapter gives on Linux); the caller
// owns it. nullptr when none serves (NO_AT_BRIDGE=1).
accessibility::AccessAdapter* zelquin_access_atk_start(const accessibility::AdapterStart* start);
}

namespace accessibility::atk {

inline constexpr const char* kModuleFile = "zelquin-access-atk.so";
inline constexpr const char* kStartFunction = "zelquin_access_atk_start";
using StartFunction = decltype(&zelquin_access_atk_start);

}  // namespace accessibility::atk
