#include "platform/desktop_scale.hpp"

namespace platform {

float desktop_scale() {
    return 1.f;  // Windows scales the window through the program's DPI awareness
}

}  // namespace platform
