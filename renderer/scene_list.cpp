/*
 * Serves requests under one huge page from the heap and larger ones from aligned anonymous
 * mappings; the byte count alone picks the path, so freeing needs the same count as allocating.
 */
#include "renderer/scene_list.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace renderer {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// Rounds up to whole huge pages: 3 MiB becomes 4 MiB.
std::size_t mapped_bytes(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

}  // namespace

void* allocate_scene_memory(std::size_t bytes, std::size_t alignment) {
  if (bytes < huge_page) return ::operator new(bytes, std::align_val_t{alignment});
  // Twice the span is mapped and the ends outside a huge-page boundary given back.
  const std::size_t size = mapped_bytes(bytes), span = size + huge_page;
  void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(m);
  // For a 4 MiB block the span is 6 MiB; mapped at 5 MiB, it is aligned to 6 MiB, and 1 MiB goes
  // back at each end.
  const std::uintptr_t at = (start + huge_page - 1) & ~(std::uintptr_t{huge_page} - 1);
  if (at > start) munmap(m, at - start);
  if (const std::uintptr_t tail = start + span - (at + size)) munmap(reinterpret_cast<void*>(at + size), tail);
  madvise(reinterpret_cast<void*>(at), size, MADV_HUGEPAGE);  // only advice: else small pages
  return reinterpret_cast<void*>(at);
}

void free_scene_memory(void* at, std::size_t bytes, std::size_t alignment) {
  if (bytes < huge_page)
    ::operator delete(at, std::align_val_t{alignment});
  else
    munmap(at, mapped_bytes(bytes));
}

}  // namespace renderer
