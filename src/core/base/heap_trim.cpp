/*
 * Does nothing where the C library is not glibc.
 */
#include "core/base/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kovrat {

void give_back_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace kovrat
