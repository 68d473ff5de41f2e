/*
 * Puts the message into the translated "Error: %s" pattern, then converts the result to UTF-16,
 * because MessageBoxW takes wide text.
 */
#include "i18n/translate.hpp"
#include "platform/error_dialog.hpp"
#include "platform/wide_text_windows.hpp"

namespace platform {

void show_error_dialog(std::string_view message) {
    const std::wstring text = wide_from_utf8(i18n::filled(i18n::tr("Error: %s"), message));
    MessageBoxW(nullptr, text.c_str(), L"Zelquin Launcher",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace platform
