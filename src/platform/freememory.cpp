/*
 * Asks glibc to release free heap memory, keeping no padding at the top.
 */
#include "platform/freememory.h"

#include <malloc.h>

namespace pellmara {

void ReturnFreeMemoryToSystem() {
    malloc_trim(0);
}

} // namespace pellmara
