#include "player/common/HeapGrowth.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace common {

void BoundHeapGrowth()
{
#if defined(__GLIBC__)
    // The library's own starting value, kept from then on instead of raised after each free of a
    // mapped block.
    constexpr int kMapFrom = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMapFrom);
#endif
}

} // namespace common
