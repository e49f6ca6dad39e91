#include "MemoryPolicy.h"

// Any C library header tells which library it is.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

void SetWindowMemoryPolicy() {
#if defined(__linux__)
    // Also turns the pass's advice for 2 MiB pages into a no-op.
    ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
#endif
#if defined(__GLIBC__)
    // A block above the allocator's mapping threshold (32 MiB at most) is
    // mapped on its own and unmapped when freed, so a picture's memory would
    // go back to the system on every click. From the heap instead, a freed
    // block is kept for the next one.
    ::mallopt(M_MMAP_MAX, 0);
    // Freed memory kept at the top of the heap rather than given back: the
    // WorkBitmap and planes of a picture of some 100 megapixels.
    constexpr int keptBytes = 512 << 20;
    ::mallopt(M_TRIM_THRESHOLD, keptBytes);
#endif
}
