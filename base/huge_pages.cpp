#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "base/base.h"

namespace base {

std::size_t huge_page_span(std::size_t bytes) { return (bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes; }

std::byte* map_huge_pages(std::size_t bytes) {
  // Twice the span is mapped and the ends outside a huge-page boundary given back.
  const std::size_t size = huge_page_span(bytes), span = size + huge_page_bytes;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t at = (start + huge_page_bytes - 1) & ~(std::uintptr_t{huge_page_bytes} - 1);
  if (at > start) munmap(m, at - start);
  if (const std::uintptr_t tail = start + span - (at + size)) munmap(reinterpret_cast<void*>(at + size), tail);
  madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE);  // only advice: else small pages
  return reinterpret_cast<std::byte*>(at);
}

void unmap_huge_pages(void* at, std::size_t bytes) { munmap(at, huge_page_span(bytes)); }

}  // namespace base
