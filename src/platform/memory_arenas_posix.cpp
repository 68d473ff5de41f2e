#include "platform/memory_arenas.hpp"

#include <cstdlib>  // defines __GLIBC__ with the C library that has arenas
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void use_one_memory_arena() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace platform
