/*
 * Drops the message and returns at once, showing nothing.
 */
#include "platform/error_dialog.hpp"

namespace platform {

void show_error_dialog(std::string_view) {}

}  // namespace platform
