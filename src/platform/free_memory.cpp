/*
 * Trims glibc's heap on request; without glibc, does nothing.
 */
#include "platform/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  // 0 keeps no extra padding at the heap's top.
  malloc_trim(0);
#endif
}

}  // namespace qv
