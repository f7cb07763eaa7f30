#include "platform/core/Allocator.h"

#include <cstdlib> // defines __GLIBC__ (features.h) for the test below

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void tuneAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024); // keep up to 256 MB of freed memory at the heap's top
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);         // grow the heap in 16 MB steps
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);  // page-sized buffers come from the heap, not mmap
#endif
}

} // namespace platform
