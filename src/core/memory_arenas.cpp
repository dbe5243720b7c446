#include "core/memory_arenas.h"

#include <cstddef>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mevo {

void useOneHeapForAllThreads() {
#if defined(__GLIBC__)
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr)
        mallopt(M_ARENA_MAX, 1);
#endif
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
    // Trimming costs page faults on the next picture: only when much is held unused.
    constexpr std::size_t kMostHeldFree = std::size_t(64) << 20;
    if (mallinfo2().fordblks > kMostHeldFree)
        malloc_trim(0);
#endif
}

} // namespace mevo
