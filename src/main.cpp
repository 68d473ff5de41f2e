// The launcher's entry point: logging, the window and its event loop, and
// the exit status (0 after the window is closed, 1 when it cannot run).
#include <cstdio>

#include "entry/launcher_window.hpp"
#include "entry/logging.hpp"
#include "platform/error_dialog.hpp"

using platform::show_error_dialog;

int main(int, char**) {
    entry::init_logging();
    if (const auto error = entry::run_launcher_window()) {
        std::fprintf(stderr, "Error: %s\n", error->c_str());
        show_error_dialog(*error);
        return 1;
    }
    return 0;
}
