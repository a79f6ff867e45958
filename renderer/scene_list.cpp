/*
 * Chooses between the aligned heap and a huge-page mapping by byte count alone, for both
 * allocating and freeing.
 */
#include "renderer/scene_list.h"

#include <new>

#include "base/base.h"

namespace renderer {

void* allocate_scene_memory(std::size_t bytes, std::size_t alignment) {
  if (bytes < base::huge_page_bytes) return ::operator new(bytes, std::align_val_t{alignment});
  // The alignment is not passed on: huge-page boundaries already satisfy the records' 64 bytes.
  return base::map_huge_pages(bytes);
}

void free_scene_memory(void* at, std::size_t bytes, std::size_t alignment) {
  // Nothing records a block's source, so bytes must equal the allocated count, or mapped memory
  // could reach the heap's delete.
  if (bytes < base::huge_page_bytes)
    ::operator delete(at, std::align_val_t{alignment});
  else
    base::unmap_huge_pages(at, bytes);
}

}  // namespace renderer
