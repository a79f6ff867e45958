// Fixed-size slots for the store's many small records (strand chunks, chunks, tree nodes).
//
// Slots are carved in order from blocks that never move, so records made one after another
// lie side by side, and neither making nor freeing one goes to the system allocator. A freed
// slot is reused before a new one is carved. Blocks are returned only with the pool.
//
// Blocks start on a cache line, so a record of a line's size never straddles two. They double
// from a few slots, so a small strand stays small, up to 2 MB; a pool that large takes each
// further block as one huge page where the system has them, since the records of a large
// document are reached at random, and with small pages nearly every such reach would first
// miss the address cache.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

#include "base/base.h"

namespace documents {

class SlotPool {
public:
  // The first block holds `first` slots.
  explicit SlotPool(size_t first = 16) : first_block_(first) {}
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;
  ~SlotPool();

  // Whether the pool hands out slots of `size` bytes: the first request fixes the size.
  bool serves(size_t size) const { return slot_ == 0 || slot_ == size; }

  // A slot of `size` bytes, aligned for any object of that size.
  void* allocate(size_t size) {
    assert(serves(size) && size >= sizeof(Free) && size % alignof(Free) == 0);
    if (free_) {
      Free* f = free_;
      free_ = f->next;
      return f;
    }
    if (static_cast<size_t>(end_ - next_) < size) grow(size);
    std::byte* s = next_;
    next_ += slot_;
    return s;
  }

  void release(void* slot) {
    Free* f = static_cast<Free*>(slot);
    f->next = free_;
    free_ = f;
  }

  static constexpr size_t huge_block = base::huge_page_bytes;

private:
  struct Free {
    Free* next;
  };
  struct Block {
    std::byte* at;
    size_t bytes;
  };

  // Kept out of line, so that the common case of allocate is a few instructions where it is used.
  [[gnu::noinline]] void grow(size_t size);

  std::vector<Block> blocks_;
  Free* free_ = nullptr;
  std::byte* next_ = nullptr;  // the next slot to carve from the newest block
  std::byte* end_ = nullptr;
  size_t slot_ = 0;
  size_t first_block_;
};

}  // namespace documents
