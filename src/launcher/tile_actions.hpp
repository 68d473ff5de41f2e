#pragma once
// What a tile's button does when it is activated.
#include <functional>
#include <string_view>

#include "shell/screen.hpp"

enum class TileAction { LaunchSync, LaunchActiveWorlds, OpenAccountMenu, OpenWebEmulator };

// The actions that leave the launcher. The program uses the system's
// (launch_program, open_web_emulator); tests put their own in place.
struct ExternalActions {
    std::function<void(std::string_view file_name)> launch_program;
    std::function<void()> open_web_emulator;
};
const ExternalActions& system_external_actions();

// Runs `action` now, in the frame of the activation. Opening the account
// menu only requests the page: the shell shows it from the next frame.
void run_tile_action(TileAction action, NextScreen& next_screen, const ExternalActions& external);
