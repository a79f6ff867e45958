// Fixed-size slots for the store's many small records (strand chunks, chunks).
//
// Slots are carved in order from blocks that never move, so records made one after another
// lie side by side, and neither making nor freeing one goes to the system allocator. A freed
// slot is reused before a new one is carved. Blocks are returned only with the pool.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

namespace documents {

class SlotPool {
public:
  SlotPool() = default;
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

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
    if (next_ == end_) grow(size);
    std::byte* s = next_;
    next_ += slot_;
    return s;
  }

  void release(void* slot) {
    Free* f = static_cast<Free*>(slot);
    f->next = free_;
    free_ = f;
  }

private:
  struct Free {
    Free* next;
  };
  // Blocks double from a few slots up to a fixed count, so a small strand stays small.
  static constexpr size_t first_block = 16;
  static constexpr size_t largest_block = 4096;

  // Kept out of line, so that the common case of allocate is a few instructions where it is used.
  [[gnu::noinline]] void grow(size_t size) {
    slot_ = size;
    const size_t count = blocks_.empty() ? first_block : std::min(largest_block, 2 * count_);
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(count * slot_));
    count_ = count;
    next_ = blocks_.back().get();
    end_ = next_ + count * slot_;
  }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  Free* free_ = nullptr;
  std::byte* next_ = nullptr;  // the next slot to carve from the newest block
  std::byte* end_ = nullptr;
  size_t slot_ = 0;
  size_t count_ = 0;  // slots in the newest block
};

}  // namespace documents
