#include "platform/memory_arenas.hpp"

namespace platform {

void use_one_memory_arena() {}  // the Windows heap has no per-thread arenas to merge

}  // namespace platform
