#pragma once
// Memory the allocator keeps after a burst of work (a sync of thousands of events) stays part of the process's
// resident set until it is handed back.

namespace pellmara {

// Returns the free memory of every allocator arena, the calling thread's included, to the system.
void ReturnFreeMemoryToSystem();

} // namespace pellmara
