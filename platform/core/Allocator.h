#pragma once

namespace platform {

// Sets the C library allocator for a program that builds and drops many small objects per
// page: freed memory is kept for reuse instead of being handed back to the kernel after
// every page and faulted in again. Call once at start-up, before any thread starts.
void tuneAllocator();

} // namespace platform
