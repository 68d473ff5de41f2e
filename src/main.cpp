// The launcher's entry point: logging, the player's language, the window and
// its event loop, and the exit status (0 after the window is closed, 1 when it
// cannot run).
#include <cstdio>

#include "entry/launcher_window.hpp"
#include "entry/logging.hpp"
#include "i18n/translate.hpp"
#include "platform/error_dialog.hpp"
#include "platform/launcher_folder.hpp"

using platform::show_error_dialog;

int main(int, char**) {
    entry::init_logging();
    // Before any other thread starts: the choice may set the environment
    // that gettext reads. The catalogs sit in locale/ beside the executable.
    if (const auto folder = platform::launcher_folder())
        i18n::start_translations(*folder / "locale");
    if (const auto error = entry::run_launcher_window()) {
        std::fprintf(stderr, "Error: %s\n", error->c_str());
        show_error_dialog(*error);
        return 1;
    }
    return 0;
}
