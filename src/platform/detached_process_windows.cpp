// The Windows form of starting a program and letting it go.
#ifdef _WIN32
#include <windows.h>

#include <string>

#include "platform/detached_process.hpp"

void start_detached_process(const std::filesystem::path& program,
                            const std::filesystem::path& working_folder) {
    // The command line holds only the quoted program path: no arguments.
    std::wstring command_line = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                        /*bInheritHandles=*/FALSE, /*dwCreationFlags=*/0,
                        /*lpEnvironment: the launcher's*/ nullptr, working_folder.c_str(), &startup,
                        &process))
        return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
#endif
