#pragma once
// The launcher's ways out: starting the two programs installed beside it and
// opening the web emulator page. All of them fail silently.
#include <string_view>

#include "build_config.hpp"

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
