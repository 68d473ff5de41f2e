/*
 * Launches installed programs by joining the launcher's folder, the programs' sub-folder and the
 * file name, and passes the web page to open_url.
 */
#include "launcher/program_actions.hpp"

#include "platform/detached_process.hpp"
#include "platform/launcher_folder.hpp"
#include "platform/open_url.hpp"

void launch_program(std::string_view file_name) {
    const auto folder = launcher_folder();
    if (!folder) return;
    const std::filesystem::path working_folder = *folder / PROGRAMS_FOLDER;
    start_detached_process(working_folder / file_name, working_folder);
}

void open_web_emulator() {
    open_url(WEB_EMULATOR_URL);
}
