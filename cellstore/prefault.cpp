/*
 * Widens a block to whole pages and populates them through one madvise call.
 */
#include "cellstore/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace cellstore {

void prefault(void* at, std::size_t bytes) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  // madvise needs a page-aligned start: with 4096-byte pages, 100 bytes at 8190 become 4096 up to
  // 12288.
  const std::uintptr_t begin = start & ~(page - 1);
  const std::uintptr_t end = (start + bytes + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace cellstore
