// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/memory.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace korvel {

void shareOneHeap()
{
#if defined(__GLIBC__)
    // Trimming empties the main heap to its last used page, but of another thread's heap only
    // the free space between used blocks: a worker's heap keeps its top, a whole page of pixels,
    // for good. The threads that allocate here are few and mostly waiting, so sharing costs
    // next to nothing.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void keepMemoryPrivate()
{
#if defined(__linux__)
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace korvel
