// Freed heap memory handed back to the system at once: the heap of each thread keeps what its
// thread freed, which would otherwise count against a memory budget until it is used again.
#pragma once

namespace qv {

void ReturnFreedMemory();

}  // namespace qv
