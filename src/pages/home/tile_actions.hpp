#pragma once
// What a tile's button does when it is activated, and the launcher's ways
// out: starting the two programs installed beside it and opening the web
// emulator page. The ways out all fail silently.
#include <functional>
#include <string_view>

#include "build_config.hpp"
#include "pages/frame/navigation.hpp"

namespace pages::home {

// The programs live in this sub-folder of the launcher's own folder, which is
// also their working directory.
inline constexpr std::string_view PROGRAMS_FOLDER = "aworld";
inline constexpr std::string_view SYNC_TOOL_FILE = "zelquin_sync_doreva.exe";
inline constexpr std::string_view BROWSER_3D_FILE = "aworld.exe";

// The web emulator page, set at build time (ZELQUIN_WEB_EMULATOR_URL): an
// https address whose path is "/".
inline constexpr const char* WEB_EMULATOR_URL = build_config::web_emulator_url;

// Starts `file_name` from the launcher folder's "aworld" sub-folder, in that
// folder, with no arguments; never waits for it. Nothing happens when the
// launcher folder is unknown or the program cannot be started.
void launch_program(std::string_view file_name);

// Hands WEB_EMULATOR_URL to the system's default browser; the outcome is discarded.
void open_web_emulator();

enum class TileAction { LaunchSync, LaunchActiveWorlds, OpenAccountMenu, OpenWebEmulator };

// The actions that leave the launcher. The program uses the system's
// (launch_program, open_web_emulator); tests put their own in place.
struct ExternalActions {
    std::function<void(std::string_view file_name)> launch_program;
    std::function<void()> open_web_emulator;
};
const ExternalActions& system_external_actions();

// Runs `action` now, in the frame of the activation. Opening the account
// menu only asks for the page, which is shown from the next frame.
void run_tile_action(TileAction action, pages::frame::Navigation& navigation,
                     const ExternalActions& external);

}  // namespace pages::home
