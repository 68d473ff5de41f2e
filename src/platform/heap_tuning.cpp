/*
 * Searches the mode text for a bracketed word; empty text or "[never]" gives false.
 */
#include "platform/heap_tuning.hpp"

namespace platform {

bool huge_pages_on_request(std::string_view enabled_file) {
    return enabled_file.find("[always]") != std::string_view::npos ||
           enabled_file.find("[madvise]") != std::string_view::npos;
}

}  // namespace platform
