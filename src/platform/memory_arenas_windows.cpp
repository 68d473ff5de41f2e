#include "platform/memory_arenas.hpp"

void use_one_memory_arena() {}  // the Windows heap has no per-thread arenas to merge
