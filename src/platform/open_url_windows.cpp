#include <SDL.h>

#include "platform/open_url.hpp"

namespace platform {

void open_url(const char* url) {
    // On Windows SDL hands the address to the shell's default handler
    // (ShellExecuteW with the "open" verb): the default browser opens it, no
    // console window appears, and the call returns once the shell has taken
    // or refused the request.
    (void)SDL_OpenURL(url);
}

}  // namespace platform
