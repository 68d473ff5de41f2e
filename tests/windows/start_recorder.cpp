// Stands in for a community program (placed as aworld\zelquin_sync_doreva.exe
// by the Windows tests): appends one line to "<its own path>.log" with the
// working directory it was started in, the number of arguments it got and
// the value of ZELQUIN_TEST_MARK ("unset" without one), as
// "<directory>|<count>|<mark>" in UTF-8. Then it writes "started" to its
// standard output when it has one, and, when ZELQUIN_TEST_HOLD is set, stays
// until its standard input ends (so that a test can look at it running).
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "platform/wide_text_windows.hpp"

using platform::utf8_from_wide;

namespace {

std::wstring variable(const wchar_t* name) {
    std::wstring value(32'767, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), 32'767);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return L"unset";
    value.resize(length);
    return value;
}

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

int main() {
    std::wstring directory(MAX_PATH * 4, L'\0');
    directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
    std::wstring self(MAX_PATH * 4, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));

    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) LocalFree(argv);

    FILE* log = _wfopen((self + L".log").c_str(), L"ab");
    if (!log) return 1;
    std::fprintf(log, "%s|%d|%s\n", utf8_from_wide(directory).c_str(), argc - 1,
                 utf8_from_wide(variable(L"ZELQUIN_TEST_MARK")).c_str());
    std::fclose(log);

    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (usable(output)) WriteFile(output, "started\n", 8, &written, nullptr);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (variable(L"ZELQUIN_TEST_HOLD") != L"unset" && usable(input)) {
        char byte;
        DWORD got = 0;
        while (ReadFile(input, &byte, 1, &got, nullptr) && got == 1) {
        }
    }
    return 0;
}
