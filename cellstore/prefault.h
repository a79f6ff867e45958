// Backing for memory that a growing store is about to fill. Asking for a block's pages in one
// call costs about a third less than a page fault for each as the records reach it (measured on
// the project's machines, where page faults are a large part of building a long chain). Only the
// later blocks of growing pools and arrays come here, so small ones stay lazy.
#pragma once

#include <cstddef>

namespace cellstore {

// Makes the pages that hold [at, at + bytes) resident and writable without changing a byte.
// Each such page is mapped, since part of the block lies in it; where the call is not known
// (older kernels), the pages fault one by one as before.
void prefault(void* at, std::size_t bytes);

}  // namespace cellstore
