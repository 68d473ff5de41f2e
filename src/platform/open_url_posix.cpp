#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/open_url.hpp"

namespace platform {
namespace {

// On X11 and Wayland SDL runs `xdg-open` as a grandchild that inherits the
// launcher's standard output and error. For the length of the hand-off both
// point at /dev/null, so whatever the opener prints goes nowhere.
class OutputDiscarded {
  public:
    OutputDiscarded() {
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        saved_out_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        saved_err_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_out_ >= 0) dup2(null, STDOUT_FILENO);
        if (saved_err_ >= 0) dup2(null, STDERR_FILENO);
        close(null);
    }
    ~OutputDiscarded() {
        if (saved_out_ >= 0) {
            dup2(saved_out_, STDOUT_FILENO);
            close(saved_out_);
        }
        if (saved_err_ >= 0) {
            dup2(saved_err_, STDERR_FILENO);
            close(saved_err_);
        }
    }
    OutputDiscarded(const OutputDiscarded&) = delete;
    OutputDiscarded& operator=(const OutputDiscarded&) = delete;

  private:
    int saved_out_ = -1;
    int saved_err_ = -1;
};

}  // namespace

void open_url(const char* url) {
    const OutputDiscarded discarded;
    // The desktop's opener; SDL returns when the request was taken or refused.
    (void)SDL_OpenURL(url);
}

}  // namespace platform
