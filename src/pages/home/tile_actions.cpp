/*
 * Turns a tile's action into either a call through ExternalActions or a page change through
 * Navigation. run_tile_action reaches programs and the browser only through the functions it is
 * given, so replacing them keeps a run inside the process.
 */
#include "pages/home/tile_actions.hpp"

#include "platform/detached_process.hpp"
#include "platform/launcher_folder.hpp"
#include "platform/open_url.hpp"

namespace pages::account {
struct AccountMenuPage;
}  // namespace pages::account

namespace pages::home {

using pages::frame::Navigation;

using platform::launcher_folder;
using platform::open_url;
using platform::start_detached_process;

void launch_program(std::string_view file_name) {
    const auto folder = launcher_folder();
    if (!folder) return;
    // With the launcher in /opt/launcher, the sync tool is
    // /opt/launcher/aworld/zelquin_sync_doreva.exe and runs in /opt/launcher/aworld.
    const std::filesystem::path working_folder = *folder / PROGRAMS_FOLDER;
    start_detached_process(working_folder / file_name, working_folder);
}

void open_web_emulator() {
    open_url(WEB_EMULATOR_URL);
}

const ExternalActions& system_external_actions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const ExternalActions actions{
        [](std::string_view file_name) { launch_program(file_name); },
        [] { open_web_emulator(); },
    };
    return actions;
}

void run_tile_action(TileAction action, Navigation& navigation, const ExternalActions& external) {
    switch (action) {
        case TileAction::LaunchSync:
            external.launch_program(SYNC_TOOL_FILE);
            break;
        case TileAction::LaunchActiveWorlds:
            external.launch_program(BROWSER_3D_FILE);
            break;
        case TileAction::OpenAccountMenu:
            navigation.go_to<account::AccountMenuPage>();
            break;
        case TileAction::OpenWebEmulator:
            external.open_web_emulator();
            break;
    }
}

}  // namespace pages::home
