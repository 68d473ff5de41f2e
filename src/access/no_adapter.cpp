// A build without a platform adapter: no reader is served, and the window
// builds no tree.
#include "access/platform_adapter.hpp"

namespace accessibility {

std::unique_ptr<AccessAdapter> start_platform_adapter(const AdapterStart&) {
    return nullptr;
}

}  // namespace accessibility
