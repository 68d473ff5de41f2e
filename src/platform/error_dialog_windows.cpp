#include "platform/error_dialog.hpp"
#include "platform/wide_text_windows.hpp"

namespace platform {

void show_error_dialog(std::string_view message) {
    const std::wstring text = wide_from_utf8("Error: " + std::string(message));
    MessageBoxW(nullptr, text.c_str(), L"Zelquin Launcher",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace platform
