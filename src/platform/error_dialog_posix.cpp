#include "platform/error_dialog.hpp"

void show_error_dialog(std::string_view) {}
