#include "platform/heap_tuning.hpp"

namespace platform {

void tune_heap() {}  // the Windows heap has neither per-thread arenas to merge nor a brk heap

}  // namespace platform
