// Stands in for a community program (placed as aworld\zelquin_sync_doreva.exe
// by the window test): appends one line to "<its own path>.log" with the
// working directory it was started in and the number of arguments it got,
// as "<directory>|<count>" in UTF-8, then ends.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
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
    std::fprintf(log, "%s|%d\n", utf8(directory).c_str(), argc - 1);
    std::fclose(log);
    return 0;
}
