#include "platform/heap.h"

#include <malloc.h>

namespace pelk::platform {

void keep_freed_memory_for_reuse() {
  // Setting one threshold freezes glibc's own adjustment of both, so both are set: blocks and
  // buffers under 4 MiB come from the heap and are reused, and the heap keeps up to 8 MiB free at its
  // top (glibc's own rule keeps twice the mapping threshold). Larger buffers are still mapped and
  // returned whole when freed.
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
}

}  // namespace pelk::platform
