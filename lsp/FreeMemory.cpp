#include "FreeMemory.h"

#include <cstdlib> // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Other C libraries (the Windows one, the web build's) hand large blocks
// back as they are freed, and keep no thresholds of this kind.

void KeepFreedMemoryReturned()
{
#if defined(__GLIBC__)
    // Blocks from 256 KB on are mapped on their own and unmapped when freed
    // (a growing one is moved by remapping, not copied); the free end of
    // an arena goes back from 1 MB on. Setting them keeps the library from
    // raising them.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
