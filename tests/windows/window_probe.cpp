// Test tool: tells how Windows sees the launcher's window. Finds the
// top-level window titled exactly "Zelquin Launcher" and prints
// "<client width> <client height> <dpi>" (the client area in pixels), or
// ends with status 1 when there is no such window.
#define WINVER 0x0A00  // GetDpiForWindow
#define _WIN32_WINNT 0x0A00
#include <windows.h>

#include <cstdio>

int main() {
    HWND window = FindWindowW(nullptr, L"Zelquin Launcher");
    if (!window) {
        std::fprintf(stderr, "window_probe: no window titled \"Zelquin Launcher\"\n");
        return 1;
    }
    RECT client{};
    if (!GetClientRect(window, &client)) return 1;
    std::printf("%ld %ld %u\n", client.right - client.left, client.bottom - client.top,
                GetDpiForWindow(window));
    return 0;
}
